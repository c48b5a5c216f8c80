#include "worktables/held_tables.h"

#include "worktables/table_impl.h"

#include <vector>

namespace pelmira::worktables {

HeldTables::HeldTables(WorkFolder& folder) : folder_(folder) {
    if (folder_.held_)
        return; // held already, by an enclosing run
    state_ = std::make_shared<HeldTablesState>();
    folder_.held_ = state_;
}

HeldTables::~HeldTables() {
    if (!state_)
        return;
    writeAll(false);
}

void HeldTables::finish() {
    if (state_)
        writeAll(true);
}

void HeldTables::writeAll(bool reportFailure) {
    // The new names are made durable together, once, after the last table (or the one that
    // failed) is written: one sync of the folder instead of one per table.
    struct FolderSync {
        const std::filesystem::path* dir = nullptr;
        ~FolderSync() {
            if (dir != nullptr)
                platform::LockedFile::syncFolder(*dir);
        }
    } folderSync;
    // Every table's new file is written first, then all are flushed, then all put in place: the
    // system flushes files written together in fewer commits than one table at a time.
    std::vector<Table::Impl*> written;
    for (HeldTablesState::Place& place : state_->places) {
        Table::Impl* table = place.table.get();
        if (table == nullptr || !table->dirty)
            continue;
        try {
            table->writeNewFile(table->saveWhat());
            written.push_back(table);
        } catch (...) {
            if (reportFailure)
                throw;
        }
    }
    std::vector<Table::Impl*> flushed;
    for (Table::Impl* table : written) {
        try {
            table->newFile.flush(table->saveWhat());
            flushed.push_back(table);
        } catch (...) {
            if (reportFailure)
                throw;
        }
    }
    for (Table::Impl* table : flushed) {
        try {
            folderSync.dir = &folder_.dir();
            table->putNewFileInPlace(table->saveWhat(), platform::LockedFile::FolderSync::Later);
        } catch (...) {
            if (reportFailure)
                throw;
        }
    }
    // Every table written: the files are released, and the folder's tables close as usual again.
    state_->ended = true;
    state_->places.clear();
    if (folder_.held_ == state_)
        folder_.held_.reset();
    state_.reset();
}

} // namespace pelmira::worktables
