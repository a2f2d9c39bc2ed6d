// SendFormat: the format's text through the output path with its codes
// expanded, what the arguments put in sent as it stands.
#include <stdarg.h>

#include "gantry/door.h"
#include "kit/base/text_format.h"

namespace {

struct Arguments {
  va_list list;
};

// Each kind as the caller passed it: int, unsigned, long, unsigned long,
// a character promoted to int, a pointer, a TextView.
FormatArgument NextArgument(FormatArgumentKind kind, void* context) {
  va_list& list = static_cast<Arguments*>(context)->list;
  FormatArgument a = {0, 0, nullptr, TextView{nullptr, 0}};
  switch (kind) {
    case FormatArgumentKind::kInt:
    case FormatArgumentKind::kChar:
      a.Signed = va_arg(list, int);
      break;
    case FormatArgumentKind::kLong:
      a.Signed = va_arg(list, long);
      break;
    case FormatArgumentKind::kUnsigned:
      a.Unsigned = va_arg(list, unsigned);
      break;
    case FormatArgumentKind::kUnsignedLong:
      a.Unsigned = va_arg(list, unsigned long);
      break;
    case FormatArgumentKind::kString:
      a.String = va_arg(list, const char*);
      break;
    case FormatArgumentKind::kView:
      a.View = va_arg(list, TextView);
      break;
  }
  return a;
}

void FormatText(TextView text, void*) { SendText(text); }
void ArgumentText(TextView text, void*) { SendLiteral(text); }

}  // namespace

void SendFormat(const char* format, ...) {
  Arguments arguments;
  va_start(arguments.list, format);
  FormatCalls calls = {NextArgument, FormatText, ArgumentText, &arguments};
  FormatPieces(format, calls);
  va_end(arguments.list);
}
