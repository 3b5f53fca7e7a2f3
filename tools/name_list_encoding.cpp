// SPDX-License-Identifier: MIT
#include "name_list_encoding.h"

#include <cstring>

namespace zelvo_tool {

namespace {

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
constexpr char kUtf16LittleEndianMark[] = "\xFF\xFE";

void AppendUtf8(uint32_t code, std::string *text) {
  if (code < 0x80) {
    text->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    text->push_back(static_cast<char>(0xC0 | (code >> 6)));
    text->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    text->push_back(static_cast<char>(0xE0 | (code >> 12)));
    text->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    text->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    text->push_back(static_cast<char>(0xF0 | (code >> 18)));
    text->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    text->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    text->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// Whether head, as far as it goes, is the start of mark.
bool MayBe(const std::string &head, const char *mark) {
  const size_t length = std::strlen(mark);
  const size_t compared = head.size() < length ? head.size() : length;
  return head.compare(0, compared, mark, compared) == 0;
}

}  // namespace

void ListDecoder::TellEncoding(bool atEnd) {
  for (const char *mark : {kUtf8Mark, kUtf16LittleEndianMark}) {
    if (!MayBe(head_, mark)) {
      continue;
    }
    const size_t length = std::strlen(mark);
    if (head_.size() < length) {
      if (!atEnd) {
        return;  // wait for the bytes that tell
      }
      break;
    }
    head_.erase(0, length);
    state_ = mark == kUtf8Mark ? State::kBytes : State::kUtf16;
    return;
  }
  state_ = State::kBytes;
}

void ListDecoder::Decode(const char *bytes, size_t count, bool atEnd, std::string *text) {
  if (state_ == State::kUndecided) {
    head_.append(bytes, count);
    TellEncoding(atEnd);
    if (state_ == State::kUndecided) {
      return;
    }
    const std::string head = std::move(head_);
    head_.clear();
    Decode(head.data(), head.size(), atEnd, text);
    return;
  }
  if (state_ == State::kBytes) {
    text->append(bytes, count);
  } else {
    DecodeUtf16(bytes, count, atEnd, text);
  }
}

void ListDecoder::DecodeUtf16(const char *bytes, size_t count, bool atEnd, std::string *text) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes);
  const unsigned char *end = p + count;
  for (;;) {
    uint32_t unit = 0;
    if (oddByte_ >= 0 && p < end) {
      unit = static_cast<uint32_t>(oddByte_) | static_cast<uint32_t>(*p++) << 8;
      oddByte_ = -1;
    } else if (oddByte_ < 0 && end - p >= 2) {
      unit = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
      p += 2;
    } else {
      break;
    }
    if (highSurrogate_ != 0 && unit >= 0xDC00 && unit <= 0xDFFF) {
      AppendUtf8(0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00), text);
      highSurrogate_ = 0;
      continue;
    }
    if (highSurrogate_ != 0) {
      AppendUtf8(highSurrogate_, text);  // alone: marks the name
      highSurrogate_ = 0;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      highSurrogate_ = unit;
    } else {
      AppendUtf8(unit, text);  // a low surrogate alone marks the name too
    }
  }
  if (p < end) {
    oddByte_ = *p;
  }
  if (atEnd) {
    if (highSurrogate_ != 0) {
      AppendUtf8(highSurrogate_, text);
      highSurrogate_ = 0;
    }
    if (oddByte_ >= 0) {
      AppendUtf8(0xDFFF, text);
      oddByte_ = -1;
    }
  }
}

bool ListDecoder::HoldsUndecodable(const std::string &name) {
  // A surrogate's three bytes: 0xED, then 0xA0 to 0xBF.
  for (size_t i = 0; i + 1 < name.size(); ++i) {
    if (static_cast<unsigned char>(name[i]) == 0xED &&
        static_cast<unsigned char>(name[i + 1]) >= 0xA0 &&
        static_cast<unsigned char>(name[i + 1]) <= 0xBF) {
      return true;
    }
  }
  return false;
}

}  // namespace zelvo_tool
