// Little-endian byte helpers of the save-data writer and loader.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "script/data/le_bytes.h"

// A heap buffer of a size known in advance, filled front to back. Writes past the end are dropped
// and make Complete() false.
class ByteWriter {
 public:
  ~ByteWriter() { Close(); }
  bool Open(uint64_t size) {
    Close();
    data_ = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    size_ = size;
    pos_ = 0;
    overflow_ = false;
    return data_ != nullptr;
  }
  void Close() {
    std::free(data_);
    data_ = nullptr;
  }
  void PutBytes(const void* bytes, uint64_t n) {
    if (!Room(n)) return;
    std::memcpy(data_ + pos_, bytes, n);
    pos_ += n;
  }
  void PutZeros(uint64_t n) {
    if (!Room(n)) return;
    std::memset(data_ + pos_, 0, n);
    pos_ += n;
  }
  void PutU32(uint32_t v) {
    uint8_t b[4];
    StoreU32(b, v);
    PutBytes(b, 4);
  }
  void PutU64(uint64_t v) {
    PutU32(static_cast<uint32_t>(v));
    PutU32(static_cast<uint32_t>(v >> 32));
  }
  void PutF64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    PutU64(bits);
  }
  // Every byte written and none dropped.
  bool Complete() const { return !overflow_ && pos_ == size_; }
  const uint8_t* data() const { return data_; }

 private:
  bool Room(uint64_t n) {
    if (overflow_ || n > size_ - pos_) {
      overflow_ = true;
      return false;
    }
    return true;
  }
  uint8_t* data_ = nullptr;
  uint64_t size_ = 0;
  uint64_t pos_ = 0;
  bool overflow_ = false;
};
