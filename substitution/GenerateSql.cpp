#include "GenerateSql.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {

template <class CharT>
using View = std::basic_string_view<CharT>;

template <class CharT>
constexpr bool IsBlank(CharT unit) {
  return static_cast<std::make_unsigned_t<CharT>>(unit) <= 32;
}

template <class CharT>
View<CharT> Trim(View<CharT> text) {
  const auto first = std::find_if_not(text.begin(), text.end(), IsBlank<CharT>);
  const auto last =
      std::find_if_not(text.rbegin(), std::make_reverse_iterator(first), IsBlank<CharT>).base();
  return View<CharT>(first, last);
}

// Scanning works a 64-bit word at a time: the statements this program gets are megabytes long and
// their pieces are short, so calling memchr and memcpy for every piece costs more than the work.
static_assert(std::endian::native == std::endian::little, "word scanning assumes little endian");

template <class CharT>
struct Words {
  static constexpr std::ptrdiff_t kUnits = sizeof(std::uint64_t) / sizeof(CharT);
  static constexpr std::uint64_t kLowBits =
      ~std::uint64_t{0} / ((std::uint64_t{1} << (8 * sizeof(CharT))) - 1);
  static constexpr std::uint64_t kHighBits = kLowBits << (8 * sizeof(CharT) - 1);

  static std::uint64_t Load(const CharT* from) {
    std::uint64_t word;
    std::memcpy(&word, from, sizeof word);
    return word;
  }

  // The high bit of every unit of `word` that equals `unit`, and no other bit.
  static std::uint64_t Matches(std::uint64_t word, CharT unit) {
    const std::uint64_t zeroWhereEqual =
        word ^ (kLowBits * static_cast<std::make_unsigned_t<CharT>>(unit));
    const std::uint64_t highWhereNonZero =
        ((zeroWhereEqual & ~kHighBits) + ~kHighBits) | zeroWhereEqual;
    return ~highWhereNonZero & kHighBits;
  }

  // How many of the word's units come before the first `unit`: kUnits when there is none.
  static std::ptrdiff_t UnitsBefore(std::uint64_t word, CharT unit) {
    return std::countr_zero(Matches(word, unit)) / (8 * sizeof(CharT));
  }
};

template <class CharT>
std::ptrdiff_t Count(View<CharT> text, CharT unit) {
  using W = Words<CharT>;
  const CharT* from = text.data();
  const CharT* end = from + text.size();
  std::ptrdiff_t count = 0;
  for (; end - from >= W::kUnits; from += W::kUnits) {
    // Matches are sparse; this beats std::popcount where the target has no popcount instruction.
    for (auto matches = W::Matches(W::Load(from), unit); matches != 0; matches &= matches - 1) {
      ++count;
    }
  }
  return count + std::count(from, end, unit);
}

// The first `unit` in [from, end), or end.
template <class CharT>
const CharT* Find(const CharT* from, const CharT* end, CharT unit) {
  using W = Words<CharT>;
  for (; end - from >= W::kUnits; from += W::kUnits) {
    const auto before = W::UnitsBefore(W::Load(from), unit);
    if (before < W::kUnits) return from + before;
  }
  return std::find(from, end, unit);
}

// Copies [from, end) to `out` up to the first `stop`; advances both past what it copied. It writes
// whole words, so `out` must have room for as many units as [from, end) holds.
template <class CharT>
void CopyUntil(const CharT*& from, const CharT* end, CharT*& out, CharT stop) {
  using W = Words<CharT>;
  for (; end - from >= W::kUnits; from += W::kUnits, out += W::kUnits) {
    const auto word = W::Load(from);
    std::memcpy(out, &word, sizeof word);
    const auto before = W::UnitsBefore(word, stop);
    if (before < W::kUnits) {
      from += before;
      out += before;
      return;
    }
  }
  for (; from != end && *from != stop; ++from) *out++ = *from;
}

// Calls `visit` with each piece of `text` between separators, empty ones included.
template <class CharT, class Visit>
void ForEachPiece(View<CharT> text, CharT separator, Visit visit) {
  const CharT* end = text.data() + text.size();
  for (const CharT* piece = text.data();; ++piece) {
    const CharT* pieceEnd = Find(piece, end, separator);
    visit(View<CharT>(piece, pieceEnd));
    if (pieceEnd == end) return;
    piece = pieceEnd;
  }
}

// The refusals are decided by counting alone, so a refusal builds nothing. A success sizes its
// buffer from counts too, writes the result in one pass and says how much of the buffer it filled.
template <class CharT, class Allocate>
WrittenSubstitution Generate(View<CharT> sql, View<CharT> parameters, const Allocate& allocate) {
  constexpr CharT kPlaceholder = '?';
  constexpr CharT kSeparator = ',';
  constexpr CharT kQuote = '\'';

  sql = Trim(sql);
  if (sql.empty()) return {SubstitutionOutcome::SqlEmpty, 0};
  parameters = Trim(parameters);
  if (parameters.empty()) return {SubstitutionOutcome::ParametersEmpty, 0};

  const auto placeholders = Count(sql, kPlaceholder);
  const auto separators = Count(parameters, kSeparator);
  if (placeholders != separators + 1) return {SubstitutionOutcome::CountMismatch, 0};

  // Each placeholder becomes its value between two quotes, every apostrophe in it doubled. This
  // is the size before the values lose their outer blanks: exact unless they have some.
  const auto maxSize = static_cast<std::size_t>(sql.size() + parameters.size() - separators +
                                                placeholders + Count(parameters, kQuote));

  // Every placeholder grows into at least two units, so the output ahead of `out` is never shorter
  // than the input still to copy, and CopyUntil's whole words stay inside the buffer.
  CharT* const begin = allocate(maxSize);
  CharT* out = begin;
  const CharT* fragment = sql.data();
  const CharT* sqlEnd = sql.data() + sql.size();
  ForEachPiece(parameters, kSeparator, [&](View<CharT> value) {
    CopyUntil(fragment, sqlEnd, out, kPlaceholder);
    ++fragment;
    *out++ = kQuote;
    value = Trim(value);
    for (const CharT *unit = value.data(), *end = unit + value.size();; ++unit) {
      CopyUntil(unit, end, out, kQuote);
      if (unit == end) break;
      *out++ = kQuote;
      *out++ = kQuote;
    }
    *out++ = kQuote;
  });
  out = std::copy(fragment, sqlEnd, out);
  return {SubstitutionOutcome::Generated, static_cast<std::size_t>(out - begin)};
}

// Generates into a string of its own.
template <class CharT>
SubstitutionResult<std::basic_string<CharT>> GenerateString(View<CharT> sql,
                                                            View<CharT> parameters) {
  std::basic_string<CharT> text;
  const auto written = Generate(sql, parameters, [&text](std::size_t size) {
    text.resize(size);
    return text.data();
  });
  text.resize(written.size);
  return {written.outcome, std::move(text)};
}

}  // namespace

SubstitutionResult<std::string> GenerateSql(std::string_view sql, std::string_view parameters) {
  return GenerateString(sql, parameters);
}

SubstitutionResult<std::u16string> GenerateSql(std::u16string_view sql,
                                               std::u16string_view parameters) {
  return GenerateString(sql, parameters);
}

WrittenSubstitution GenerateSql(std::u16string_view sql, std::u16string_view parameters,
                                const std::function<char16_t*(std::size_t)>& allocate) {
  return Generate(sql, parameters, allocate);
}

std::string_view RefusalMessage(SubstitutionOutcome outcome) {
  switch (outcome) {
    case SubstitutionOutcome::SqlEmpty:
      return "sql语句为空";
    case SubstitutionOutcome::ParametersEmpty:
      return "参数为空";
    case SubstitutionOutcome::CountMismatch:
      return "sql语句和参数不匹配。";
    case SubstitutionOutcome::Generated:
      break;
  }
  return {};
}
