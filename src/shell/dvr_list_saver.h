// Saving the DVR list file off the window's thread. Each save writes the
// whole list to a new file beside it, syncs it to disk and renames it over the
// old one (Write_Dvr_File); the sync alone can take a good part of a second
// on a busy disk, so it is done by one writer thread, one save at a time, on
// a copy of the list. A save of what the file already holds (or is about to
// hold) is not made at all: choosing a recorder saves the list twice, and
// choosing the same one again changes nothing.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/dvr_list_file.h"

namespace vistrel {

// Writes the list to its file: Write_Dvr_File, or what a test puts in its place.
using Dvr_File_Writer = std::function<bool(
    const std::string& path, const DVR_SETUP_ALL_STRUCT_H& image, std::string& error)>;

// How one save ended.
struct Dvr_Save_Result {
    bool written = false;
    std::string error;  // why not, when not written
};

class Dvr_List_Saver {
public:
    // `finished` is called on the writer thread after each save, to wake the
    // window's thread, which then takes the results (Take_Results).
    explicit Dvr_List_Saver(std::function<void()> finished, Dvr_File_Writer writer = {});
    // Makes the save under way and the one waiting, then ends the thread.
    ~Dvr_List_Saver();
    Dvr_List_Saver(const Dvr_List_Saver&) = delete;
    Dvr_List_Saver& operator=(const Dvr_List_Saver&) = delete;

    // Saves `image` to `path`, unless the file holds it or a save waiting or
    // under way will write it. A save not yet started is replaced by a newer
    // one: only the newest list matters. True when a save was queued.
    bool Save(const std::string& path, const DVR_SETUP_ALL_STRUCT_H& image);
    // The file was just read: it holds `image` (null: nothing usable).
    void File_Read(const std::string& path, const DVR_SETUP_ALL_STRUCT_H* image);
    // True while a save waits or is under way.
    bool Busy() const;
    // Waits until no save waits or is under way.
    void Wait() const;
    // The results of the saves finished since the last call, oldest first.
    std::vector<Dvr_Save_Result> Take_Results();
    // Saves actually written or tried (not those found unnecessary).
    int Saves_Made() const;

private:
    struct Job {
        std::string path;
        DVR_SETUP_ALL_STRUCT_H image;
    };
    void Run();
    bool Holds(const std::string& path, const DVR_SETUP_ALL_STRUCT_H& image) const;

    std::function<void()> finished_;
    Dvr_File_Writer writer_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::optional<Job> waiting_;
    bool writing_ = false;
    bool stop_ = false;
    // What the file holds once the saves queued so far are made (none: not known).
    std::optional<Job> expected_;
    std::vector<Dvr_Save_Result> results_;
    int saves_made_ = 0;
    std::thread thread_;
};

}  // namespace vistrel
