// The processes that a process started, for the tests of the delayed
// self-deletion: its cmd outlives the program that started it.
#pragma once

namespace velmo::test {

// How many running processes have PARENT_ID as their parent; -1 when the system
// gives no list of processes.
int processes_started_by(unsigned long parent_id);

}  // namespace velmo::test
