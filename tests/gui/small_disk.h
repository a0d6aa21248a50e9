#pragma once

#include "qt/log_target.h"

#include <QByteArray>
#include <memory>

namespace kv7000::gui_test {

// What a small disk holds and how much it can, shared between a test and the target it hands to a
// log: the test frees space or removes the file while the log writes.
struct DiskState {
    QByteArray content;
    qint64 capacity = 0;
    bool removed = false;
    int appends = 0;
};

// A log's target on a disk that fills up: an append takes what still fits and stops there, and
// the next finds no room, as write() does on a full file system.
class SmallDisk final : public LogTarget {
public:
    explicit SmallDisk(std::shared_ptr<DiskState> state)
        : m_state(std::move(state)) {}

    qint64 append(const QByteArray& bytes) override {
        ++m_state->appends;
        const qint64 room = m_state->capacity - m_state->content.size();
        if (room <= 0) {
            return -1;
        }
        const qint64 taken = std::min(room, bytes.size());
        m_state->content.append(bytes.first(taken));
        return taken;
    }
    QString errorString() const override { return QStringLiteral("No space left on device"); }
    qint64 size() const override { return m_state->content.size(); }
    bool cutBackTo(qint64 size) override {
        m_state->content.truncate(size);
        return true;
    }
    bool removed() const override { return m_state->removed; }

private:
    std::shared_ptr<DiskState> m_state;
};

} // namespace kv7000::gui_test
