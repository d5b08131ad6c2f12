// The labels of the form field table as the screens lay them out: set at the
// left of their place and padded with blanks to its width (the blanks clear
// the cells up to where the value begins), or set against its right edge.
#pragma once
#include <cstddef>
#include <string>

#include "record/client_record.h"

namespace est {

inline std::string LabelLeft(int k, size_t width) {
  std::string text(FormField(k).label);
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

inline std::string LabelRight(int k, size_t width) {
  const std::string_view label = FormField(k).label;
  std::string text(label.size() < width ? width - label.size() : 0, ' ');
  return text.append(label);
}

}  // namespace est
