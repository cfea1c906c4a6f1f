/*
 * A ring of four packets allocated once; m_head and m_count mark the occupied run, and references
 * are moved in and out, never copied.
 */
#include "platform/media/PacketQueue.h"

extern "C" {
#include <libavcodec/packet.h>
}

namespace media {

bool PacketQueue::allocate()
{
    for (PacketPtr &packet : m_packets) {
        packet = allocPacket();
        if (!packet) {
            return false;
        }
    }
    return true;
}

void PacketQueue::push(AVPacket *packet)
{
    // Full: the oldest is unreffed to free its slot; with head 1 and count 4, the packet then goes
    // to slot (2+3)%4 = 1.
    if (full()) {
        dropFront();
    }
    av_packet_move_ref(m_packets[size_t((m_head + m_count) % int(m_packets.size()))].get(), packet);
    ++m_count;
}

void PacketQueue::pop(AVPacket *packet)
{
    av_packet_move_ref(packet, m_packets[size_t(m_head)].get());
    m_head = (m_head + 1) % int(m_packets.size());
    --m_count;
}

void PacketQueue::clear()
{
    while (!empty()) {
        dropFront();
    }
}

void PacketQueue::dropFront()
{
    av_packet_unref(m_packets[size_t(m_head)].get());
    m_head = (m_head + 1) % int(m_packets.size());
    --m_count;
}

} // namespace media
