// Staging of save entries: the payload of a variable or a CG, compressed into the entry's buffer.
#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "script/data/save_data.h"
#include "script/data/save_data_bytes.h"
#include "script/errors/error_report.h"
#include "script/vars/variables.h"

SerialBuffer SerialBufferTable[kSaveSlots];

namespace {

constexpr int32_t kErrNoMemory = 100010;
constexpr int32_t kErrValuesTooLarge = 108070;

// Shape of what a variable entry holds: the record's type, and the dimensions and element count of
// the whole variable or of one element.
struct VarEntryShape {
  int32_t type;
  int32_t dim_count;
  const uint32_t* dims;
  int64_t count;
  int64_t first;  // element index of the first value
};

VarEntryShape ShapeOf(uint32_t var_id, int64_t element, uint8_t whole) {
  const VarRecord* rec = GetVarRecord(var_id);
  if (rec == nullptr) return VarEntryShape{kVarTypeNone, 0, nullptr, 0, 0};
  if (whole) return VarEntryShape{rec->type, rec->dim_count, rec->dims, rec->element_count, 0};
  return VarEntryShape{rec->type, 0, rec->dims, 1, element};
}

const char* TextOf(uint32_t var_id, int64_t element) {
  const char* s = GetStringElement(var_id, element);
  return s ? s : "";
}

// Payload bytes of a variable entry (without the 12 staged header bytes); the value bytes go to
// *value_bytes.
uint64_t VariablePayloadSize(const VarEntryShape& s, uint32_t var_id, uint64_t* value_bytes) {
  uint64_t size = 8 + 4 * static_cast<uint64_t>(s.dim_count);
  *value_bytes = 0;
  if (s.type == kVarTypeInt || s.type == kVarTypeFloat) {
    *value_bytes = 8 * static_cast<uint64_t>(s.count);
  } else if (s.type == kVarTypeString) {
    for (int64_t i = 0; i < s.count; ++i) *value_bytes += 4 + std::strlen(TextOf(var_id, s.first + i));
  } else {
    return size;
  }
  return size + 4 + *value_bytes;
}

// The payload of a variable entry into `w`. The texts are read once more here; a system variable
// whose text changed in between makes the writer refuse the overflow.
void WriteVariablePayload(ByteWriter* w, const VarEntryShape& s, uint32_t var_id, uint64_t value_bytes) {
  w->PutU32(static_cast<uint32_t>(s.type));
  w->PutU32(static_cast<uint32_t>(s.dim_count));
  for (int32_t d = 0; d < s.dim_count; ++d) w->PutU32(s.dims[d]);
  if (s.type == kVarTypeInt) {
    w->PutU32(static_cast<uint32_t>(value_bytes));
    for (int64_t i = 0; i < s.count; ++i) w->PutU64(static_cast<uint64_t>(GetIntegerElement(var_id, s.first + i)));
  } else if (s.type == kVarTypeFloat) {
    w->PutU32(static_cast<uint32_t>(value_bytes));
    for (int64_t i = 0; i < s.count; ++i) w->PutF64(GetFloatElement(var_id, s.first + i));
  } else if (s.type == kVarTypeString) {
    w->PutU32(static_cast<uint32_t>(value_bytes));
    for (int64_t i = 0; i < s.count; ++i) {
      const char* text = TextOf(var_id, s.first + i);
      const uint32_t len = static_cast<uint32_t>(std::strlen(text));
      w->PutU32(len);
      w->PutBytes(text, len);
    }
  }
}

uint64_t CgPixelBytes(const CgRecord* cg) { return SaveCgServiceInUse.pixel_bytes(cg); }

void WriteCgPayload(ByteWriter* w, const CgRecord* cg) {
  const uint64_t pixels = CgPixelBytes(cg);
  w->PutU32(kSaveCgImageSize);
  w->PutU32(static_cast<uint32_t>(pixels));
  uint8_t image[kSaveCgImageSize];
  SaveCgServiceInUse.write_image(cg, image);
  w->PutBytes(image, sizeof image);
  if (const uint8_t* p = SaveCgServiceInUse.pixels(cg)) {
    w->PutBytes(p, pixels);
  } else {
    w->PutZeros(pixels);  // a CG without a pixel buffer saves as transparent black
  }
}

}  // namespace

void FreeSerialBuffers(int32_t k) {
  if (k == -1) {
    for (SerialBuffer& b : SerialBufferTable) {
      std::free(b.data);
      b = SerialBuffer{nullptr, 0};
    }
    return;
  }
  if (k < 1 || k > static_cast<int32_t>(kSaveSlots)) return;
  SerialBuffer& b = SerialBufferTable[k - 1];
  if (b.size > 0) {
    std::free(b.data);
    b = SerialBuffer{nullptr, 0};
  }
}

uint64_t SerialisedSizeOfVariable(uint32_t var_id, uint8_t kind, int64_t element, uint8_t whole, const CgRecord* cg) {
  uint64_t payload;
  if (kind == kSaveEntryCg) {
    if (cg == nullptr) return 0;
    payload = 8 + kSaveCgImageSize + CgPixelBytes(cg);
  } else {
    uint64_t value_bytes;
    payload = VariablePayloadSize(ShapeOf(var_id, element, whole), var_id, &value_bytes);
  }
  if (payload > UINT32_MAX) return 0;
  return kSaveStagedHeaderSize + payload;
}

int CompressSaveEntry(uint32_t k, uint8_t kind, uint32_t var_id, int64_t element, uint8_t whole, const CgRecord* cg) {
  if (k < 1 || k > kSaveSlots) return -1;
  uint64_t payload_size;
  uint64_t value_bytes = 0;
  VarEntryShape shape{};
  if (kind == kSaveEntryCg) {
    if (cg == nullptr) return -1;
    payload_size = 8 + kSaveCgImageSize + CgPixelBytes(cg);
  } else {
    shape = ShapeOf(var_id, element, whole);
    payload_size = VariablePayloadSize(shape, var_id, &value_bytes);
    // An entry that the loader would refuse is not written.
    if (value_bytes > kSaveMaxValueBytes) return RaiseScriptError(kErrValuesTooLarge, 1);
  }
  if (payload_size > UINT32_MAX) return RaiseScriptError(kErrNoMemory, 1);

  ByteWriter payload;
  if (!payload.Open(payload_size)) return RaiseScriptError(kErrNoMemory, 1);
  if (kind == kSaveEntryCg) {
    WriteCgPayload(&payload, cg);
  } else {
    WriteVariablePayload(&payload, shape, var_id, value_bytes);
  }
  if (!payload.Complete()) {
    payload.Close();
    return RaiseScriptError(kErrNoMemory, 1);
  }

  // compressBound covers the worst case of incompressible data.
  const uLong bound = compressBound(static_cast<uLong>(payload_size));
  auto* staged = static_cast<uint8_t*>(std::malloc(kSaveStagedHeaderSize + bound));
  if (staged == nullptr) {
    payload.Close();
    return RaiseScriptError(kErrNoMemory, 1);
  }
  uLongf compressed = bound;
  const int z =
      compress2(staged + kSaveStagedHeaderSize, &compressed, payload.data(), static_cast<uLong>(payload_size), 1);
  payload.Close();
  if (z != Z_OK) {
    std::free(staged);
    ErrorBox("", "Compress Error.");
    return 0;
  }
  staged[0] = kind;
  staged[1] = 1;
  staged[2] = 0;
  staged[3] = 0;
  StoreU32(staged + 4, static_cast<uint32_t>(compressed));
  StoreU32(staged + 8, static_cast<uint32_t>(payload_size));
  const uint32_t size = kSaveStagedHeaderSize + static_cast<uint32_t>(compressed);
  if (auto* shrunk = static_cast<uint8_t*>(std::realloc(staged, size))) staged = shrunk;
  SerialBufferTable[k - 1] = SerialBuffer{staged, size};
  return 0;
}
