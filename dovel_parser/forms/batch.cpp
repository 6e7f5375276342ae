#include "dovel_parser/forms/batch.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/base/pending_writes.h"
#include "dovel_parser/forms/matricial_writer.h"
#include "dovel_parser/forms/xml_writer.h"
#include "dovel_parser/forms/write_study.h"

namespace dovel {

namespace fs = std::filesystem;

namespace {

// What a worker made of one item: the outputs written into temporary files, in order, up to the
// first that failed, and that failure.
struct Converted {
  std::vector<std::unique_ptr<AtomicFileWriter>> files;
  std::exception_ptr error;
};

void writeForm(const Dovel& dovel, const BatchOutput& output, AtomicFileWriter& file) {
  FileSink sink(file);
  writeStudy(dovel, output.form, sink, output.path.string());
}

// Reads the item and writes each output as Dovel::toXML and toMatricial do, leaving only the
// renames to the caller. `readThreads` as in ReadOptions: the workers of a batch read each file on
// their own thread, since the files already keep every core busy.
Converted convertItem(const BatchItem& item, unsigned readThreads) {
  Converted converted;
  if (item.refusal) {
    converted.error = item.refusal;
    return converted;
  }
  try {
    ReadOptions options;
    options.threads = readThreads;
    const ReadStudy study = read(Source::file(item.source), options);
    for (const BatchOutput& output : item.outputs) {
      auto file = std::make_unique<AtomicFileWriter>(output.path);
      writeForm(study.dovel, output, *file);
      file->finishWriting();
      converted.files.push_back(std::move(file));
    }
  } catch (...) {
    converted.error = std::current_exception();
  }
  return converted;
}

// Renames the item's temporary files over their targets in order; the first rename that fails
// becomes the item's failure, and the outputs after it are dropped.
void commitItem(const BatchItem& item, Converted& converted, BatchResult& result) {
  for (std::size_t i = 0; i < converted.files.size(); ++i) {
    try {
      converted.files[i]->commit();
    } catch (...) {
      converted.error = std::current_exception();
      converted.files.clear();
      return;
    }
    result.written.push_back(item.outputs[i].path);
  }
  converted.files.clear();
}

// The workers of a parallel batch: each takes the next item not yet taken, converts it and puts
// the result in the item's slot. They run at most `window` items ahead of the last commit, which
// bounds the temporary files (and, when the batch stops, the work thrown away).
class Workers {
 public:
  Workers(const std::vector<BatchItem>& items, unsigned threads)
      : items_(items), slots_(items.size()), window_(std::size_t{threads} * 2) {
    threads_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
  // Stops taking items, waits for the ones being converted, and drops every result not taken:
  // their temporary files are removed.
  ~Workers() {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      stopping_ = true;
    }
    room_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  // The result of item `index`, once a worker has it; lets the workers go one item further.
  Converted take(std::size_t index) {
    std::unique_lock<std::mutex> hold(lock_);
    ready_.wait(hold, [&] { return slots_[index].has_value(); });
    Converted converted = std::move(*slots_[index]);
    slots_[index].reset();
    committed_ = index + 1;
    hold.unlock();
    room_.notify_all();
    return converted;
  }

 private:
  void work() {
    for (;;) {
      std::unique_lock<std::mutex> hold(lock_);
      room_.wait(hold, [&] {
        return stopping_ || next_ >= items_.size() || next_ < committed_ + window_;
      });
      if (stopping_ || next_ >= items_.size()) return;
      const std::size_t index = next_++;
      hold.unlock();
      Converted converted = convertItem(items_[index], 1);
      hold.lock();
      slots_[index] = std::move(converted);
      hold.unlock();
      ready_.notify_all();
    }
  }

  const std::vector<BatchItem>& items_;
  std::vector<std::optional<Converted>> slots_;
  const std::size_t window_;
  std::mutex lock_;
  std::condition_variable ready_;  // a slot was filled
  std::condition_variable room_;   // an item was committed, or the batch stops
  std::size_t next_ = 0;           // the first item no worker took yet
  std::size_t committed_ = 0;      // the items taken by the committing thread
  bool stopping_ = false;
  std::vector<std::thread> threads_;  // last: started once everything above is in place
};

}  // namespace

unsigned defaultBatchThreads() noexcept {
  return std::max(1u, std::thread::hardware_concurrency());
}

BatchResult convertBatch(const std::vector<BatchItem>& items, const BatchOptions& options) {
  const unsigned wanted = options.threads == 0 ? defaultBatchThreads() : options.threads;
  const unsigned threads =
      static_cast<unsigned>(std::min<std::size_t>(wanted, std::max<std::size_t>(items.size(), 1)));
  std::optional<Workers> workers;
  if (threads > 1) workers.emplace(items, threads);

  BatchResult result;
  PendingWrites together;  // all or nothing: every item's files, renamed at the end
  std::vector<std::filesystem::path> togetherPaths;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (options.progress) options.progress({i, items.size(), &items[i].source});
    Converted converted = workers ? workers->take(i) : convertItem(items[i], 0);
    if (options.allOrNothing) {
      if (!converted.error) {
        for (std::size_t k = 0; k < converted.files.size(); ++k) {
          together.add(std::move(converted.files[k]));
          togetherPaths.push_back(items[i].outputs[k].path);
        }
      }
      converted.files.clear();
    } else {
      commitItem(items[i], converted, result);
    }
    if (!converted.error) continue;
    ++result.failures;
    if (options.stopAtFirstFailure) std::rethrow_exception(converted.error);
    if (options.failed) options.failed(items[i], converted.error);
  }
  if (options.allOrNothing && result.failures == 0) {
    together.commitAll();
    result.written = std::move(togetherPaths);
  }
  if (options.progress) options.progress({items.size(), items.size(), nullptr});
  return result;
}

std::vector<fs::path> folderEntries(const fs::path& folder) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    throw FileError(folder.string() + ": the folder does not exist");
  }
  fs::directory_iterator listing(folder, error);
  if (error) throw FileError(folder.string() + ": cannot list the folder: " + error.message());
  std::vector<fs::path> entries;
  for (fs::directory_iterator end; listing != end; listing.increment(error)) {
    entries.push_back(listing->path());
  }
  if (error) throw FileError(folder.string() + ": cannot list the folder: " + error.message());
  return entries;
}

namespace {

// True when the folder was made here, false when it was there already.
bool makeFolder(const fs::path& folder) {
  std::error_code error;
  const bool made = fs::create_directory(folder, error);
  if (error || !fs::is_directory(folder)) {
    throw FileError(folder.string() + ": cannot create the folder: " +
                    (error ? error.message() : std::string("a file of that name is in the way")));
  }
  return made;
}

}  // namespace

BatchResult convertFolder(const fs::path& folder, const fs::path& outFolder, Form form,
                          BatchOptions options) {
  const std::vector<fs::path> entries = folderEntries(folder);
  const bool madeOutFolder = makeFolder(outFolder);
  std::error_code error;
  const bool oneFolder = fs::equivalent(folder, outFolder, error);
  const std::string extension = form == Form::XML ? ".xml" : ".dovel";

  std::set<fs::path> sources;
  std::vector<fs::path> files;
  for (const fs::path& entry : entries) {
    if (fs::is_directory(entry, error)) continue;
    files.push_back(entry);
    sources.insert(entry.filename());
  }
  std::vector<BatchItem> items;
  items.reserve(files.size());
  std::map<fs::path, fs::path> takenBy;  // an output's name → the file it comes from
  for (const fs::path& file : files) {
    BatchItem item{file, {{outFolder / file.stem().concat(extension), form}}, nullptr};
    const fs::path name = item.outputs[0].path.filename();
    const auto earlier = takenBy.find(name);
    if (earlier != takenBy.end()) {
      item.refusal = std::make_exception_ptr(
          FileError(file.string() + ": not converted: its output " + item.outputs[0].path.string() +
                    " is the output of " + earlier->second.string()));
    } else if (oneFolder && name != file.filename() && sources.contains(name)) {
      item.refusal = std::make_exception_ptr(
          FileError(file.string() + ": not converted: its output " + item.outputs[0].path.string() +
                    " is a file of the folder being converted"));
    } else {
      takenBy.emplace(name, file);
    }
    items.push_back(std::move(item));
  }
  options.stopAtFirstFailure = false;
  BatchResult result = convertBatch(items, options);
  // A batch that wrote nothing leaves no folder of its own making behind.
  if (options.allOrNothing && result.failures > 0 && madeOutFolder) fs::remove(outFolder, error);
  return result;
}

}  // namespace dovel
