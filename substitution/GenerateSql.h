#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

enum class SubstitutionOutcome { Generated, SqlEmpty, ParametersEmpty, CountMismatch };

// What a generation gives: its outcome and, for Generated only, the finished statement.
template <class String>
struct SubstitutionResult {
  SubstitutionOutcome outcome;
  String text;
};

// Replaces the k-th "?" of the trimmed `sql` by the k-th trimmed comma-separated value of
// `parameters`, written as a quoted SQL string literal; or refuses. Blanks are units 0 to 32.
SubstitutionResult<std::string> GenerateSql(std::string_view sql, std::string_view parameters);

// The same on UTF-16 code units; gives the same result as the byte overload on the same text.
SubstitutionResult<std::u16string> GenerateSql(std::u16string_view sql,
                                               std::u16string_view parameters);

// How a generation into storage of the caller's ended: its outcome and, for Generated, how many
// units of that storage the finished statement fills.
struct WrittenSubstitution {
  SubstitutionOutcome outcome;
  std::size_t size;
};

// The same again, written into storage of the caller's, so that a large result is never copied:
// `allocate(n)` returns room for n units, and is called once on the way to Generated only.
WrittenSubstitution GenerateSql(std::u16string_view sql, std::u16string_view parameters,
                                const std::function<char16_t*(std::size_t)>& allocate);

// The caption of every refusal's message box (UTF-8).
inline constexpr std::string_view kRefusalCaption = "提示";

// The message a refusal shows the user (UTF-8); empty for Generated.
std::string_view RefusalMessage(SubstitutionOutcome outcome);
