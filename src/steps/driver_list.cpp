/*
 * Holds the driver list the driver step reads; null until SetDriverList is called.
 */
#include "steps/driver_list.h"

namespace inst {

namespace {
const DriverEntry* g_list = nullptr;
}

void SetDriverList(const DriverEntry* list) { g_list = list; }
const DriverEntry* GetDriverList() { return g_list; }

}  // namespace inst
