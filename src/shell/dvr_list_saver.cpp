/*
 * Writes list images on one background thread, fed through a single waiting slot. Save fills the
 * slot and wakes the thread; Run empties it, calls the writer, stores the result and then calls
 * `finished_`. One mutex guards this shared state. The same condition variable serves the thread
 * and the callers of Wait, so changes are signalled with notify_all.
 */
#include "shell/dvr_list_saver.h"

#include <cstring>
#include <utility>

namespace vistrel {

// `thread_` is declared last, so the members Run uses exist before the thread starts.
Dvr_List_Saver::Dvr_List_Saver(std::function<void()> finished, Dvr_File_Writer writer)
    : finished_(std::move(finished)),
      writer_(writer ? std::move(writer) : Dvr_File_Writer(Write_Dvr_File)),
      thread_([this] { Run(); }) {}

Dvr_List_Saver::~Dvr_List_Saver() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

// The caller must hold `mutex_`.
bool Dvr_List_Saver::Holds(const std::string& path, const DVR_SETUP_ALL_STRUCT_H& image) const {
    return expected_ && expected_->path == path &&
           std::memcmp(expected_->image.bytes, image.bytes, kDvrListBytes) == 0;
}

bool Dvr_List_Saver::Save(const std::string& path, const DVR_SETUP_ALL_STRUCT_H& image) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (Holds(path, image)) return false;
        waiting_ = Job{path, image};
        // After saving A and then B, a further save of A is queued again, because the file is by
        // now expected to hold B.
        expected_ = waiting_;
    }
    changed_.notify_all();
    return true;
}

void Dvr_List_Saver::File_Read(const std::string& path, const DVR_SETUP_ALL_STRUCT_H* image) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (waiting_ || writing_) return;  // the file is about to change again
    expected_.reset();
    if (image != nullptr) expected_ = Job{path, *image};
}

bool Dvr_List_Saver::Busy() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_.has_value() || writing_;
}

void Dvr_List_Saver::Wait() const {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !waiting_ && !writing_; });
}

std::vector<Dvr_Save_Result> Dvr_List_Saver::Take_Results() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(results_, {});
}

int Dvr_List_Saver::Saves_Made() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return saves_made_;
}

void Dvr_List_Saver::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stop_ || waiting_; });
        // A stop request alone does not end the loop: a job still waiting is written first.
        if (!waiting_) return;  // stopped with nothing left to save
        Job job = std::move(*waiting_);
        waiting_.reset();
        writing_ = true;
        ++saves_made_;
        // Released during the slow write so that Save and Busy do not block the calling thread.
        lock.unlock();
        Dvr_Save_Result result;
        result.written = writer_(job.path, job.image, result.error);
        lock.lock();
        writing_ = false;
        // A failed save leaves the file as it was, whatever that is, unless a
        // newer save is waiting to be tried.
        if (!result.written && !waiting_) expected_.reset();
        results_.push_back(std::move(result));
        changed_.notify_all();
        if (finished_) {
            // Called unlocked so that the callback may use Take_Results, which locks the same
            // mutex. It can still run while the destructor waits in join, so what it uses must
            // outlive the saver.
            lock.unlock();
            finished_();
            lock.lock();
        }
    }
}

}  // namespace vistrel
