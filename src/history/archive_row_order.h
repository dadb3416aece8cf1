// The row-order file kept beside an archive ("rows in time order up to byte N"), so that no look-up
// reads a whole archive to learn whether it may bisect, and the once-only check of an archive whose
// order is unknown, run on a thread of its own, off the tick.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "model/history_records.h"

namespace velmora {

class ArchiveSeeker;

// The row-order file of an archive: its path with ".order" added (Unit1.arc -> Unit1.arc.order).
std::filesystem::path RowOrderPath(const std::filesystem::path& archive);

// What a row-order file says: the order known of an archive with this header, and for an order
// found broken, the archive's size and modification time when it was found so.
struct SavedRowOrder {
  TProcArchive::RowOrder order;
  uint64_t headerHash = 0;
  int64_t fileSize = 0;
  int64_t modifiedNs = 0;
};

// A digest of a header line, so that a row-order file is never taken for another archive's.
uint64_t HeaderHash(std::string_view header_line);

// The bytes of a row-order file and back; nothing when the bytes are not a whole, intact record.
std::string EncodeRowOrder(const SavedRowOrder& saved);
std::optional<SavedRowOrder> DecodeRowOrder(std::string_view bytes);

// The row-order file of the archive when it agrees with the file the seeker has open: the same
// header; for rows in order, the last good row before the ordered end at the recorded time; for rows
// out of order, the same size and modification time. Nothing otherwise (missing, torn, stale).
std::optional<TProcArchive::RowOrder> LoadRowOrder(const std::filesystem::path& archive,
                                                   ArchiveSeeker& seeker);

// Writes the row-order file as the writer keeps it current: in place, one small write, not flushed
// (a file lost or torn in a crash is only ignored and rebuilt). Errors are ignored for the same reason.
// An order found broken is written with the archive's present size and modification time.
void UpdateRowOrder(const std::filesystem::path& archive, std::string_view header_line,
                    const TProcArchive::RowOrder& order);

// Writes the row-order file whole (written beside, flushed, renamed), with the archive's size and
// modification time as given. Throws FileWriteError.
void SaveRowOrder(const std::filesystem::path& archive, const SavedRowOrder& saved);

// The checks run off the tick: an archive asked for is read once on a worker thread and its
// row-order file written; look-ups meanwhile read row by row. One check per archive at a time.
namespace row_order_checks {
// Asks for a check of the archive; nothing happens when one is waiting or running, or when a check
// of this archive failed in this run.
void Request(const std::filesystem::path& archive);
// Whether a check of the archive ended since the last call (true once per check).
bool TakeFinished(const std::filesystem::path& archive);
// Waits until no check is waiting or running (tests, orderly shutdown).
void WaitIdle();
}  // namespace row_order_checks

}  // namespace velmora
