// The list a product supplies to vouch for its driver files and to name the
// PCI hardware ids of its boards.
#pragma once

namespace inst {

// key "pci.device" (any case): value is a hardware id after "PCI\".
// Any other key: a path below DestFolders[0] + "\Program" of a file the
// product installs; value is "<length in decimal>,<CRC-32 in hex>".
struct DriverEntry {
  const DriverEntry* next;
  const char* key;
  const char* value;
};

// The list the driver step works with; null (the default) is an empty list.
void SetDriverList(const DriverEntry* list);
const DriverEntry* GetDriverList();

}  // namespace inst
