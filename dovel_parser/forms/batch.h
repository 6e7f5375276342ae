// Converting many files at once, on several threads, with exactly the outcome of converting them
// one after the other.
//
// Each file is read and written by a worker thread into temporary files beside its targets; the
// calling thread then renames those over the targets strictly in the order of the files, and
// reports progress and failures in that order. So the files written, their bytes, and the failures
// reported, are those of a serial run: when a batch stops at a failure, the files before it are
// written, the failing file's outputs up to the one that failed are written, and nothing of the
// files after it is (their temporary files are removed).
#pragma once

#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <vector>

#include "dovel_parser/forms/read_study.h"

namespace dovel {

// One file the batch writes: where, and in which form.
struct BatchOutput {
  std::filesystem::path path;
  Form form;
};

// One file of a batch: the study read (either form, told from its content) and the files written
// from it, in the order a serial run writes them.
struct BatchItem {
  std::filesystem::path source;
  std::vector<BatchOutput> outputs;
  // A failure known before any work (an output that would overwrite another file of the batch):
  // the item fails with it, in its turn, and nothing is read or written for it.
  std::exception_ptr refusal;
};

// Where a batch stands, told on the calling thread before each file is committed and once at the
// end: `done` files of `total` are finished; `next` is the file being waited for (nullptr at the
// end).
struct BatchProgress {
  std::size_t done;
  std::size_t total;
  const std::filesystem::path* next;
};

struct BatchOptions {
  // The worker threads; 0 for one per core. One converts every file on the calling thread.
  unsigned threads = 0;
  // True: the first failure ends the batch and convertBatch raises it. False: every file is
  // tried, and each failure goes to `failed` in the order of the files.
  bool stopAtFirstFailure = true;
  // True: the batch writes every file or none. Nothing is renamed over a target until every item
  // is converted; with any failure (every one still reported when the batch does not stop at the
  // first) the targets are left as they were, and convertBatch commits nothing.
  bool allOrNothing = false;
  std::function<void(const BatchProgress&)> progress;
  std::function<void(const BatchItem& item, const std::exception_ptr& error)> failed;
};

struct BatchResult {
  std::vector<std::filesystem::path> written;  // in the order they were committed
  std::size_t failures = 0;
};

// The number of threads a batch uses by default: the cores of the machine (at least one).
unsigned defaultBatchThreads() noexcept;

// Converts the items as told above. With stopAtFirstFailure, raises the first failure (after
// committing what a serial run would have written before it); otherwise raises nothing of the
// items' own. The callbacks run on the calling thread; what they raise ends the batch, and the
// files not yet committed are not written.
BatchResult convertBatch(const std::vector<BatchItem>& items, const BatchOptions& options);

// The entries of a folder in the order the platform lists them. Raises FileError naming the
// folder when it does not exist or cannot be listed.
std::vector<std::filesystem::path> folderEntries(const std::filesystem::path& folder);

// Converts every file of `folder` (entries that are folders themselves are left alone) into
// `outFolder` (made when missing), each under its own name with the extension of `form`
// (".dovel" or ".xml") in place of its own: frogs.dovel becomes frogs.xml. A failure in one file
// does not stop the others. A file whose output would be an earlier file's output, or, when both
// folders are one, another file of the folder, is refused: it fails, naming the other file, and
// nothing is overwritten. Raises FileError when a folder cannot be listed or made; the files'
// own failures go to options.failed, in the order of the listing.
BatchResult convertFolder(const std::filesystem::path& folder,
                          const std::filesystem::path& outFolder, Form form, BatchOptions options);

}  // namespace dovel
