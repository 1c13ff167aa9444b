#ifndef PLATFORM_CONSOLE_DECODER_H
#define PLATFORM_CONSOLE_DECODER_H

// Terminal bytes -> PC key codes.  The decoder reads the structure of the sequences (CSI
// "ESC [ params final", SS3 "ESC O x", the Linux console's "ESC [ [ x") instead of a table
// of whole strings, so every terminal's variant of a key decodes the same way; sequences it
// does not know are swallowed whole.  UTF-8 characters become their CP850 byte ('?' when
// CP850 has none), 0x7F (Backspace) becomes 8, control bytes are their own code.
//
// A pure function: the caller keeps the bytes not used yet (the beginning of a sequence cut
// by the read) and passes them in front of the next read's bytes.  When no more bytes came
// for a short while (about 25 ms), the caller calls it with `idle` true: a lone ESC is then
// the Esc key, and any other unfinished sequence is taken as what it holds so far.

#include <string>
#include <string_view>
#include <vector>

namespace console {

struct DecodeResult {
  std::vector<int> keys;
  std::string rest;  // bytes of an unfinished sequence, to put in front of the next read
};

DecodeResult decode_keys(std::string_view bytes, bool idle = false);

// A small stateful wrapper for back ends: holds the rest between reads.
class KeyDecoder {
 public:
  std::vector<int> feed(std::string_view bytes);
  // No bytes came for the Esc time: resolves what is pending.
  std::vector<int> idle();
  bool pending() const { return !rest_.empty(); }

 private:
  std::string rest_;
};

}  // namespace console

#endif
