#pragma once

#include <cstdint>

// DV frames of 25 Mbit/s as they travel (DIF): sequences of 150 blocks of 80 bytes, 12 sequences
// a PAL frame and 10 an NTSC one. Each sequence opens with its header block, two subcode blocks
// and three video auxiliary blocks; then come nine times an audio block and fifteen video blocks.
namespace media::dif {

// Bytes of a frame: 144000 for PAL, 120000 for NTSC.
int frameBytes(bool pal);

// Whether data (size bytes) is one whole, well-formed frame of the standard: its size, every
// block's section type, sequence and block number, and the header's 50/60 field flag.
bool isWellFormed(const uint8_t *data, int size, bool pal);

// Writes into to (a frame's room) a frame of the standard that carries nothing: a header block
// that names the standard and the track's application ID apt, as a DV demuxer reads them, and no
// other block (all bytes 0xFF). It is not well-formed: it stands in for a damaged frame.
void writeEmptyFrame(uint8_t *to, bool pal, int apt);

// Writes consumer DV's application IDs (APT, AP1, AP2 and AP3 all 000) into the header block of
// each sequence of a frame of the standard.
void setConsumerApplicationIds(uint8_t *data, int size, bool pal);

} // namespace media::dif
