/*
 * Installs the frame grabber driver with devcon. It picks the driver folder and INF for the
 * running Windows, verifies devcon against the driver list, and updates each board matching the
 * list's PCI ids, or adds the package to the driver store when none is found. Any outcome that
 * does not end the step returns the manual Device Manager instructions, as heap text for the
 * caller to show and free.
 */
#include "steps/driver_step.h"

#include "core/install_state.h"
#include "core/page_result.h"
#include "core/reports.h"
#include "core/text_or_end.h"
#include "platform/platform.h"
#include "steps/devcon.h"
#include "steps/driver_list.h"
#include "text/text.h"

namespace inst {

namespace {

// A Windows test paired with the driver folder and INF it selects.
struct DriverRow {
  bool (*holds)(const WindowsFacts&);
  DriverFolder driver;
};

constexpr char kInf32[] = "zamodrv2.inf";
constexpr char kInf64[] = "zamodrv6.inf";

// In this order; Windows Server 2003 on x86, NT 4.0, 95, 98 and Me have no row.
const DriverRow kDriverRows[] = {
    {IsWin2000, {"\\Drivers\\Win2K", kInf32}},      {IsWinXP64, {"\\Drivers\\WinXP64", kInf64}},
    {IsWinXP, {"\\Drivers\\WinXP", kInf32}},        {IsWinVista64, {"\\Drivers\\WinVS64", kInf64}},
    {IsWinVista, {"\\Drivers\\WinVS", kInf32}},     {IsWin7x64, {"\\Drivers\\Win7x64", kInf64}},
    {IsWin7, {"\\Drivers\\Win7", kInf32}},          {IsWin8x64, {"\\Drivers\\Win8x64", kInf64}},
    {IsWin8, {"\\Drivers\\Win8", kInf32}},          {IsWin10x64, {"\\Drivers\\Win10x64", kInf64}},
    {IsWin10, {"\\Drivers\\Win10", kInf32}},        {IsWin11x64, {"\\Drivers\\Win11x64", kInf64}},
};

const char kPciKey[] = "pci.device";

// Lower-cases only the key and compares it with kPciKey, so "PCI.Device" matches. A longer or
// shorter key fails, because both must end together.
bool IsPciEntry(const DriverEntry& entry) {
  const char* a = entry.key;
  const char* b = kPciKey;
  for (; *a && *b; ++a, ++b) {
    char c = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a - 'A' + 'a') : *a;
    if (c != *b) return false;
  }
  return *a == '\0' && *b == '\0';
}

// folder is appended straight after DestFolders[0], so it must begin with a separator.
char* DeviceManagerText(const WindowsFacts& facts, const char* folder) {
  return JoinTexts({"After installing the ", g_install.Header.BoardFamily, " frame grabber and restarting ",
                    GetWindowsName(facts), ", the Windows' Device Manager will ask for the location of a driver.\n\n",
                    "Advise the Device Manager to use folder:\n\n  ", g_install.DestFolders[0], folder});
}

constexpr char kManagerAdvice[] = "\n\nUse the Windows Device Manager to install the SORVI(R) driver.";

}  // namespace

// The first row whose test holds wins, so the table's order decides between rows whose tests
// overlap.
DriverFolder FindDriverFolder(const WindowsFacts& facts) {
  for (const DriverRow& row : kDriverRows) {
    if (row.holds(facts)) return row.driver;
  }
  return {nullptr, nullptr};
}

char* MakeDevconPath(const WindowsFacts& facts) {
  return JoinTexts({g_install.DestFolders[0], Is64BitWindows(facts) ? "\\Drivers\\Utility\\x86_64\\devcon.exe"
                                                                    : "\\Drivers\\Utility\\i386\\devcon.exe"});
}

char* MakeManualDriverText(const WindowsFacts& facts) {
  // These Windows and NT 4.0 are handled before the table lookup, since the table has no rows for
  // them.
  if (IsWinME(facts)) return DeviceManagerText(facts, "\\Drivers\\WinME");
  if (IsWin98(facts)) return DeviceManagerText(facts, "\\Drivers\\Win98");
  if (IsWin95(facts)) return DeviceManagerText(facts, "\\Drivers\\Win95");
  const char* family = g_install.Header.BoardFamily;
  if (IsWinNT4(facts)) {
    // The product's wording: no blank between the second family name and
    // "frame grabber driver".
    return JoinTexts({"After installing the ", family, " frame grabber and restarting Windows NT, ", "run ",
                      g_install.Header.ProductName, " to install the ", family, "frame grabber driver.  Use:", "\n\t",
                      family, "\n\t", family, "Open/Close", "\n\tDriver Assistant", "\n\tInstall ", family,
                      " Driver\n", "and then restart Windows."});
  }
  DriverFolder driver = FindDriverFolder(facts);
  // Null for a Windows that no row covers.
  return driver.folder ? DeviceManagerText(facts, driver.folder) : nullptr;
}

char* InstallDriver(bool* terminated) {
  const WindowsFacts& facts = GatherWindowsFacts();
  DriverFolder driver = FindDriverFolder(facts);
  // Without a driver folder, devcon is never run, and the manual text, possibly null, is the whole
  // result.
  if (!driver.folder) return MakeManualDriverText(facts);
  char* inf = JoinTexts({g_install.DestFolders[0], driver.folder, "\\", driver.inf});
  char* devcon = MakeDevconPath(facts);
  const DriverEntry* list = GetDriverList();
  char* manual = nullptr;
  bool ended = false;
  int verified = VerifyDevcon(list, devcon);
  // A devcon that fails verification is never run: the error is shown, and the step ends without
  // the manual text.
  if (verified != 1) {
    ShowMessage(kMbOk | kMbIconExclamation | kMbSystemModal,
                "Can't install SORVI(R) driver (missing or damaged devcon utility: error: %d)%s", verified,
                kManagerAdvice);
    ended = true;
  } else {
    // Drawn once before the first wait for devcon, during which no window
    // message is serviced.
    if (Sys().NoticeBegin) Sys().NoticeBegin(".. Installing SORVI(R) Driver ..");
    DeviceCounters counters{};
    // The first call has a null id, so it only zeroes counters and seeds result with kDriverOk.
    // Each PCI entry's id is then updated in turn, and counters accumulate across the calls.
    int result = UpdateMatchingDevices(kDriverOk, devcon, nullptr, inf, true, true, &counters);
    for (const DriverEntry* entry = list; entry; entry = entry->next) {
      // Entries that are not "pci.device", or whose value is empty, are skipped.
      if (!entry->key || !entry->value || !IsPciEntry(*entry) || entry->value[0] == '\0') continue;
      char* id = JoinTexts({"PCI\\", entry->value});
      result = UpdateMatchingDevices(result, devcon, id, inf, true, true, &counters);
      FreeAndClear(&id);
    }
    // NoticeEnd's answer is read only after every devcon run, and a cancel there overrides every
    // result below.
    bool cancelled = Sys().NoticeEnd && Sys().NoticeEnd() == kPageCancelled;
    if (cancelled) {
      // The devcon runs are done; the user's answer ends the installation.
      if (terminated) *terminated = true;
      ended = true;
    } else if (result < 0) {
      ShowMessage(kMbOk | kMbSystemModal, "Can't install SORVI(R) driver (error: %d)%s", result, kManagerAdvice);
    } else if (counters.found == 0) {
      bool added = false;
      bool restart = false;
      if (AddDriverPackage(devcon, inf, &added, &restart) == 1 && added) {
        // A package that needs a restart to take effect asks for it like a board does.
        if (restart) g_install.RestartRequired = 1;
        ended = true;
      } else {
        ShowMessage(kMbOk | kMbSystemModal,
                    "Can't install SORVI(R) driver; no SORVI(R) frame grabbers found,%s", kManagerAdvice);
      }
    } else if (counters.found != counters.updated) {
      ShowMessage(kMbOk | kMbSystemModal, "Can't install SORVI(R) driver (error: %d)%s", result, kManagerAdvice);
    } else if (counters.restart > 0) {
      g_install.RestartRequired = 1;
      ended = true;
    } else if (counters.handled == counters.updated) {
      ended = true;
    }
  }
  // Every path that left ended unset returns the instructions for the caller to show.
  if (!ended) manual = MakeManualDriverText(facts);
  FreeAndClear(&inf);
  FreeAndClear(&devcon);
  return manual;
}

}  // namespace inst
