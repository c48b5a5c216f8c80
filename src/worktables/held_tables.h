#pragma once

// The tables of one run, kept open from one step to the next. A run's steps each open the tables
// they need and close them again, and several steps go over the same tables: while a HeldTables
// lives, closing a table of its folder keeps it open, locked and in memory, and the next opening
// takes it back without reading the file again. Each table is written once, when the run is
// done, instead of at every close, and a rebuilt table is not written empty first.
//
// What the folder holds when a run fails is the same as without it: when the HeldTables goes
// without finish() (an error is on its way up), every table it holds is written as it stands,
// the rows posted so far included, so the tables earlier steps rebuilt remain. Until then the
// files keep what they held before the run; a rebuilt table's new file is created at once (so an
// unwritable folder is still reported by the step that rebuilds) and put in place at the end.

#include "worktables/workfolder.h"

#include <memory>

namespace pelmira::worktables {

class HeldTables {
public:
    // From now on the tables of `folder` (and of every copy of it made from now on) are held.
    explicit HeldTables(WorkFolder& folder);
    // Writes every table still unwritten, ignoring failures (call finish() to see them), and
    // releases them all.
    ~HeldTables();
    HeldTables(const HeldTables&) = delete;
    HeldTables& operator=(const HeldTables&) = delete;

    // Writes every changed table, in the order they were first held, and releases them all.
    // Throws the first failure; the tables after it are then written by the destructor.
    void finish();

private:
    WorkFolder& folder_;
    std::shared_ptr<HeldTablesState> state_; // null when the folder was held already
    void writeAll(bool reportFailure);
};

} // namespace pelmira::worktables
