// Checks what must hold for any input, without restating how the substitution works: the three
// overloads agree, on bytes and on UTF-16 units whose bytes look like the special characters; a
// refusal has no text and is the right one; a generated statement consists of the trimmed
// statement's pieces between placeholders with one well-formed literal in each gap, and unquoting
// those literals gives back the values exactly as the comma-separated text holds them.
#include "GenerateSql.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

void Require(bool condition) {
  if (!condition) std::abort();
}

// The input copied into a buffer of exactly its size, so that reading past it is caught.
struct ExactCopy {
  explicit ExactCopy(std::string_view text)
      : bytes(std::make_unique<char[]>(text.size())), size(text.size()) {
    std::copy(text.begin(), text.end(), bytes.get());
  }
  std::string_view view() const { return {bytes.get(), size}; }
  std::unique_ptr<char[]> bytes;
  std::size_t size;
};

// The UTF-16 unit that stands for byte `c`: ASCII as itself, every other byte as an ordinary unit
// one of whose bytes is a placeholder, a separator, an apostrophe or a blank (U+4E3F 丿, U+3F2C,
// U+2C27, U+0A20, U+0D0A, lone surrogates...), which only a unit-wide scan tells from the real one.
char16_t Unit(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte < 0x80) return byte;
  constexpr unsigned char kHigh[16] = {0x4E, 0x3F, 0x2C, 0x27, 0x20, 0x0A, 0x0D, 0x01,
                                       0x1F, 0x59, 0x6D, 0x8B, 0x9F, 0xD8, 0xDC, 0xFF};
  constexpr unsigned char kLow[8] = {'?', ',', '\'', ' ', '\n', '\r', 0x00, 0x2D};
  return static_cast<char16_t>(kHigh[(byte >> 3) & 0xF] << 8 | kLow[byte & 7]);
}

struct ExactCopy16 {
  explicit ExactCopy16(std::string_view text)
      : units(std::make_unique<char16_t[]>(text.size())), size(text.size()) {
    std::transform(text.begin(), text.end(), units.get(), Unit);
  }
  std::u16string_view view() const { return {units.get(), size}; }
  std::unique_ptr<char16_t[]> units;
  std::size_t size;
};

// Where the comma-separated text goes on after a value that ends at `at`: past the blanks, the
// comma and the blanks after it; or its end, if the value was the last.
std::optional<std::size_t> NextValue(std::string_view parameters, std::size_t at, bool last) {
  while (at < parameters.size() && IsBlank(parameters[at])) ++at;
  if (last) return at == parameters.size() ? std::optional(at) : std::nullopt;
  if (at >= parameters.size() || parameters[at] != ',') return std::nullopt;
  for (++at; at < parameters.size() && IsBlank(parameters[at]);) ++at;
  return at;
}

// Whether `result`, from `at`, reads as fragments[i], a literal, fragments[i + 1], ... to its end,
// each literal unquoting to the value that `parameters` holds next, from `value` on. An apostrophe
// pair may close a literal or stand inside it, so both readings are tried; `failed` remembers
// dead ends.
struct Reader {
  std::string_view result;
  std::string_view parameters;
  std::vector<std::string_view> fragments;
  std::set<std::tuple<std::size_t, std::size_t, std::size_t>> failed;

  bool Read(std::size_t at, std::size_t i, std::size_t value) {
    if (result.substr(at, fragments[i].size()) != fragments[i]) return false;
    at += fragments[i].size();
    if (i + 1 == fragments.size()) return at == result.size() && value == parameters.size();
    if (failed.count({at, i, value}) || at >= result.size() || result[at] != '\'') return false;

    const bool last = i + 2 == fragments.size();
    for (std::size_t j = at + 1, v = value; j < result.size(); ++j, ++v) {
      if (result[j] == '\'') {
        const bool trimmed = v == value || !IsBlank(parameters[v - 1]);
        const auto next = NextValue(parameters, v, last);
        if (trimmed && next && Read(j + 1, i + 1, *next)) return true;
        if (j + 1 >= result.size() || result[++j] != '\'') break;
      }
      if (v >= parameters.size() || parameters[v] != result[j]) break;
    }
    failed.insert({at, i, value});
    return false;
  }
};

std::vector<std::string_view> SplitAtPlaceholders(std::string_view sql) {
  std::vector<std::string_view> pieces;
  for (std::size_t at; (at = sql.find('?')) != std::string_view::npos; sql.remove_prefix(at + 1)) {
    pieces.push_back(sql.substr(0, at));
  }
  pieces.push_back(sql);
  return pieces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte says where the statement ends and the values begin.
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t split = rest.size() * data[0] / 255;
  const ExactCopy sql(rest.substr(0, split));
  const ExactCopy parameters(rest.substr(split));

  const ExactCopy16 sql16(sql.view());
  const ExactCopy16 parameters16(parameters.view());

  const auto bytes = GenerateSql(sql.view(), parameters.view());
  const auto units = GenerateSql(sql16.view(), parameters16.view());
  Require(units.outcome == bytes.outcome);
  Require(std::equal(units.text.begin(), units.text.end(), bytes.text.begin(), bytes.text.end(),
                     [](char16_t u, char b) { return u == Unit(b); }));

  // Into storage of exactly the size it asks for, which no string's spare capacity pads, so that
  // writing past it is caught.
  std::unique_ptr<char16_t[]> storage;
  std::size_t room = 0;
  int allocations = 0;
  const auto written = GenerateSql(sql16.view(), parameters16.view(), [&](std::size_t size) {
    ++allocations;
    storage = std::make_unique<char16_t[]>(size);
    room = size;
    return storage.get();
  });
  Require(written.outcome == units.outcome);
  Require(allocations == (written.outcome == SubstitutionOutcome::Generated ? 1 : 0));
  Require(written.size <= room);
  Require(std::u16string_view(storage.get(), written.size) == units.text);

  const std::string_view statement = Trim(sql.view());
  const std::string_view values = Trim(parameters.view());
  const auto placeholders = std::count(statement.begin(), statement.end(), '?');
  const auto separators = std::count(values.begin(), values.end(), ',');
  switch (bytes.outcome) {
    case SubstitutionOutcome::SqlEmpty:
      Require(statement.empty());
      break;
    case SubstitutionOutcome::ParametersEmpty:
      Require(!statement.empty() && values.empty());
      break;
    case SubstitutionOutcome::CountMismatch:
      Require(!statement.empty() && !values.empty() && placeholders != separators + 1);
      break;
    case SubstitutionOutcome::Generated: {
      Require(!bytes.text.empty());
      Reader reader{bytes.text, values, SplitAtPlaceholders(statement), {}};
      Require(reader.fragments.size() == static_cast<std::size_t>(separators) + 2);
      Require(reader.Read(0, 0, 0));
      return 0;
    }
  }
  Require(bytes.text.empty() && units.text.empty());
  return 0;
}
