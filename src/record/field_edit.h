// The text rules of a field edit, which the field editor applies and which a
// record filled without the editor (a saved client opened again) applies
// the same way: the characters a kind takes, the starting text laid into a
// template, and the post-processing of the text when an edit ends.
#pragma once
#include <string>
#include <string_view>

namespace est {

// The characters a kind lets the operator type (code page 437 bytes).
std::string PermittedCharacters(std::string_view kind);

// Position `pos` (from 1) of a template takes a character.
constexpr bool IsBlankPosition(std::string_view tmpl, size_t pos) {
  return pos >= 1 && pos <= tmpl.size() && tmpl[pos - 1] == ' ';
}
// The highest blank position, 0 for none.
size_t LastBlankPosition(std::string_view tmpl);

// The text an edit starts from: the template with every "_" shown as a
// blank, then rawText's characters put into the blank positions in order,
// or else (rawText empty) `text` laid over the template position by
// position, its own punctuation falling on the template's and not copied.
std::string StartingWork(std::string_view tmpl, std::string_view rawText, std::string_view text);

// The end of an edit: the options U, L, 0 and T in that order, then the
// right alignment of kind "N2". `work` becomes what the field shows; the
// result is returned ("T" may make it shorter than the template).
std::string PostProcessEdit(std::string& work, std::string_view tmpl, std::string_view kind,
                            std::string_view options);

// The characters of a result at the template's blank positions.
std::string BlankPositionsOf(std::string_view tmpl, std::string_view result);

}  // namespace est
