#pragma once

#include "platform/media/AvOwned.h"

#include <array>

struct AVPacket;

namespace media {

// A few packets, in order, that one reader of an input read past and another takes later; the
// oldest is dropped when it is full. Its packets are taken once, at allocate. One thread at a time.
class PacketQueue
{
public:
    [[nodiscard]] bool allocate();

    bool empty() const { return m_count == 0; }

    bool full() const { return m_count == int(m_packets.size()); }

    const AVPacket *front() const { return m_packets[size_t(m_head)].get(); }

    void push(AVPacket *packet); // takes packet's reference
    void pop(AVPacket *packet);  // into packet, which is empty
    void clear();

private:
    void dropFront();

    std::array<PacketPtr, 4> m_packets;
    int m_head = 0;
    int m_count = 0;
};

} // namespace media
