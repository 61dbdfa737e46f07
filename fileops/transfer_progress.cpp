/*
 * Builds the one-line progress text from byte counts and elapsed time, and TransferProgress puts
 * it on a window row while a copy runs. startFile must come before update. Its first call fixes
 * the start time for the object's whole life, and in a batch each call carries the bytes counted
 * so far over as the earlier files' share. update stores the figures on every call but draws only
 * after half a second, and then at most once a quarter second. All timing goes through a
 * replaceable clock.
 */
#include "fileops/transfer_progress.h"

#include <algorithm>
#include <cstdio>

#include "console/console.h"

namespace {

uint64_t consoleClock() {
    ConsoleBackend* backend = consoleBackend();
    // With no console backend the clock reads 0, so the elapsed time stays 0 and nothing is ever
    // drawn.
    return backend ? backend->nowMs() : 0;
}

ProgressClock g_clock = consoleClock;

// The text holds at most 63 characters; a pattern may use fewer of the three numbers than are
// passed.
std::string format(const char* pattern, double a, double b = 0, double c = 0) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

// "12.3 MB/s"; "0 KB/s" before anything moved.
std::string speedText(double bytesPerSecond) {
    if (bytesPerSecond >= 1048576.0) return format("%.1f MB/s", bytesPerSecond / 1048576.0);
    return format("%.0f KB/s", bytesPerSecond / 1024.0);
}

// "0:07 left", "1:02:03 left"; "--:-- left" while the speed is unknown.
std::string timeLeftText(uint64_t bytesLeft, double bytesPerSecond) {
    if (bytesPerSecond <= 0) return "--:-- left";
    // Rounded to the nearest second: 3999 MiB left at 1 MiB/s gives 3999 s, shown as 1:06:39.
    const uint64_t seconds = static_cast<uint64_t>(bytesLeft / bytesPerSecond + 0.5);
    const double h = static_cast<double>(seconds / 3600), m = static_cast<double>(seconds / 60 % 60),
                 s = static_cast<double>(seconds % 60);
    return seconds >= 3600 ? format("%.0f:%02.0f:%02.0f left", h, m, s) : format("%.0f:%02.0f left", m, s);
}

std::string bar(int width, int percent) {
    // Rounds down: 19 columns at 50% fill 9.
    const int filled = width * percent / 100;
    return "[" + std::string(filled, '#') + std::string(width - filled, '.') + "]";
}

}  // namespace

std::string progressText(const ProgressFigures& f, int width) {
    const uint64_t done = std::min(f.done, f.total);
    // An empty total counts as complete, and done is clamped to the total so a count past it shows
    // as 100%.
    const int percent = f.total ? static_cast<int>(done * 100 / f.total) : 100;
    const double speed = f.elapsedMs ? static_cast<double>(done) * 1000.0 / static_cast<double>(f.elapsedMs) : 0;
    std::string head = f.fileCount ? format("File %.0f of %.0f ", f.fileNumber, f.fileCount) : "";
    const std::string tail = format(" %3.0f%% ", percent) + speedText(speed) + " " + timeLeftText(f.total - done, speed);
    // The two brackets take 2 columns. Below 5 columns the bar is left out, and the text is then
    // cut at the right to fit the width.
    const int barWidth = width - static_cast<int>(head.size() + tail.size()) - 2;
    std::string text = head + (barWidth >= 5 ? bar(barWidth, percent) : "") + tail;
    text.resize(static_cast<size_t>(std::max(width, 0)), ' ');
    return text;
}

ProgressClock setProgressClock(ProgressClock clock) {
    const ProgressClock previous = g_clock;
    g_clock = clock ? clock : consoleClock;
    return previous;
}

TransferProgress::TransferProgress(Twindow& window, int row) : window_(window), row_(row) {}

void TransferProgress::setBatch(int fileCount, uint64_t totalBytes) {
    batch_ = true;
    figures_.fileCount = fileCount;
    figures_.total = totalBytes;
}

void TransferProgress::startFile(int fileNumber, uint64_t fileBytes) {
    if (!started_) {
        startMs_ = g_clock();
        started_ = true;
    }
    if (batch_) {
        finishedBytes_ = figures_.done;
        figures_.fileNumber = fileNumber;
    } else {
        figures_.total = fileBytes;
        figures_.done = 0;
    }
}

void TransferProgress::update(uint64_t fileBytesDone) {
    figures_.done = (batch_ ? finishedBytes_ : 0) + fileBytesDone;
    const uint64_t now = g_clock();
    if (now - startMs_ < kFirstShowMs) return;
    if (shown_ && now - lastDrawMs_ < kRedrawMs) return;
    draw(now);
}

TransferStep TransferProgress::step() {
    return [this](uint64_t done) { update(done); };
}

void TransferProgress::draw(uint64_t now) {
    figures_.elapsedMs = now - startMs_;
    const int width = window_.right() - window_.left() - 3;
    window_.printAt(2, row_, 14, window_.background(), progressText(figures_, width).c_str());
    presentScreen();
    lastDrawMs_ = now;
    shown_ = true;
}
