#include "win/support/processes.hpp"

#include <windows.h>

#include <tlhelp32.h>

#include "platform/handles_win.hpp"

namespace velmo::test {

// Counts every process in a system snapshot whose recorded parent id equals parent_id, walking the
// snapshot from first to last. Returns -1 when no snapshot can be taken.
int processes_started_by(unsigned long parent_id) {
  unique_file snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return -1;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  int count = 0;
  for (BOOL ok = Process32FirstW(snapshot.get(), &entry); ok;
       ok = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ParentProcessID == parent_id) ++count;
  }
  return count;
}

}  // namespace velmo::test
