// The framed report of a run-time error. It is the first step of the kit's
// exit procedure: when an error is pending it shows the program's path and the
// error's number and message on both screens, then marks the error handled so
// the run time adds no message of its own and the program ends with code 0.
#include "kit/output/error_report.h"

#include "kit/base/utilities.h"
#include "kit/output/byte_output.h"
#include "kit/output/output_path.h"
#include "platform/runtime.h"
#include "platform/screen.h"

namespace {

// How a message reaches the screens: through the output path (both screens,
// codes expanded) or as plain text to the local screen only.
enum class MessageRoute : uint8_t { OutputPath, LocalScreen };

// One row of the table below. A row that names no route takes the output path, so only the
// floating-point rows 205 to 207 spell theirs out.
struct ErrorMessage {
  // One byte wide, to match the low byte of the exit code that the report looks up.
  uint8_t Number;
  const char* Text;
  MessageRoute Route = MessageRoute::OutputPath;
};

// Looked up by the number alone, whatever failure produced it.
const ErrorMessage kErrorMessages[] = {
    {1, "Out of memory"},
    {2, "Identifier expected"},
    {3, "Unknown identifier"},
    {4, "Duplicate identifier"},
    {5, "Syntax error"},
    {6, "Error in real constant"},
    {7, "Error in integer constant"},
    {8, "String constant exceeds line"},
    {10, "Unexpected end of file"},
    {11, "Line too long"},
    {12, "Type identifier expected"},
    {13, "Too many open files"},
    {14, "Invalid file name"},
    {15, "File not found"},
    {16, "Disk full"},
    {17, "Invalid compiler directive"},
    {18, "Too many files"},
    {19, "Undefined type in pointer def"},
    {20, "Variable identifier expected"},
    {21, "Error in type"},
    {22, "Structure too large"},
    {23, "Set base type out of range"},
    {24, "File components may not be files or objects"},
    {25, "Invalid string length"},
    {26, "Type mismatch"},
    {27, "Invalid subrange base type"},
    {28, "Lower bound > than upper bound"},
    {29, "Ordinal type expected"},
    {30, "Integer constant expected"},
    {31, "Constant expected"},
    {32, "Integer or real constant expected"},
    {33, "Pointer Type identifier expected"},
    {34, "Invalid function result type"},
    {35, "Label identifier expected"},
    {36, "BEGIN expected"},
    {37, "END expected"},
    {38, "Integer expression expected"},
    {39, "Ordinal expression expected"},
    {40, "Boolean expression expected"},
    {41, "Operand types do not match"},
    {42, "Error in expression"},
    {43, "Illegal assignment"},
    {44, "Field identifier expected"},
    {45, "Object file too large"},
    {46, "Undefined EXTERN"},
    {47, "Invalid object file record"},
    {48, "Code segment too large"},
    {49, "Data segment too large"},
    {50, "DO expected"},
    {51, "Invalid PUBLIC definition"},
    {52, "Invalid EXTRN definition"},
    {53, "Too many EXTRN definitions"},
    {54, "OF expected"},
    {55, "INTERFACE expected"},
    {56, "Invalid relocatable reference"},
    {57, "THEN expected"},
    {58, "TO or DOWNTO expected"},
    {59, "Undefined forward"},
    {61, "Invalid typecast"},
    {62, "Division by zero"},
    {63, "Invalid file type"},
    {64, "Cannot read or write variables of this type"},
    {65, "Pointer variable expected"},
    {66, "String variable expected"},
    {67, "String expression expected"},
    {68, "Circular unit reference"},
    {69, "Unit name mismatch"},
    {70, "Unit version mismatch"},
    {71, "Internal stack overflow"},
    {72, "Unit file format error"},
    {73, "Implementation expected"},
    {74, "Constant and case types don't match"},
    {75, "Record or object variable expected"},
    {76, "Constant out of range"},
    {77, "File variable expected"},
    {78, "Pointer expression expected"},
    {79, "Integer or real expression expected"},
    {80, "Label not within current block"},
    {81, "Label already defined"},
    {82, "Undefined label in preceding stmt part"},
    {83, "Invalid @ argument"},
    {84, "UNIT expected"},
    {85, "\";\" expected"},
    {86, "\":\" expected"},
    {87, "\",\" expected"},
    {88, "\"(\" expected"},
    {89, "\")\" expected"},
    {90, "\"=\" expected"},
    {91, "\":=\" expected"},
    {92, "\"[\" or \"(.\" expected"},
    {93, "\".\" expected"},
    {95, "\"..\" expected"},
    {96, "Too many variables"},
    {97, "Invalid FOR control variable"},
    {98, "Integer variable expected"},
    {99, "Files types are not allowed here"},
    {100, "String length mismatch"},
    {101, "Invalid ordering of fields"},
    {102, "String constant expected"},
    {103, "Integer or real variable expected"},
    {104, "Ordinal variable expected"},
    {105, "INLINE error"},
    {106, "Character expression expected"},
    {107, "Too many relocation items"},
    {108, "Overflow in arithmetic operation"},
    {109, "No enclosing For, While or Repeat statement"},
    {112, "CASE constant out of range"},
    {113, "Error in statement"},
    {114, "Cannot call an interrupt procedure"},
    {116, "Must be in 8087 mode to compile"},
    {117, "Target address not found"},
    {118, "Include files are not allowed here"},
    {119, "No inherited methods are accessible here"},
    {121, "Invalid qualifier"},
    {122, "Invalid variable reference"},
    {123, "Too many symbols"},
    {124, "Statement part too large"},
    {126, "Files must be var parameters"},
    {127, "Too many conditional symbols"},
    {128, "Misplaced conditional directive"},
    {129, "ENDIF directive missing"},
    {130, "Error in initial conditional defines"},
    {131, "Header does not match previous definition"},
    {133, "Cannot evaluate this expression"},
    {134, "Expression incorrectly terminated"},
    {135, "Invalid format specifier"},
    {136, "Invalid indirect reference"},
    {137, "Structured variables are not allowed here"},
    {138, "Cannot evaluate without System unit"},
    {139, "Cannot access this symbol"},
    {140, "Invalid floating-point operation"},
    {141, "Cannot compile overlays to memory"},
    {142, "Pointer or procedural variable expected"},
    {143, "Invalid procedure or function reference"},
    {144, "Cannot overlay this unit"},
    {145, "Too many nested scopes"},
    {146, "File access denied"},
    {147, "object type expected"},
    {148, "Local object types are not allowed"},
    {149, "Virtual expected"},
    {150, "Method identifier expected"},
    {151, "Virtual constructors are not allowed"},
    {152, "Constructor identifier expected"},
    {153, "Destructor identifier expected"},
    {154, "Fail only allowed within constructors"},
    {155, "Invalid combination of opcode and operands"},
    {156, "Memory reference expected"},
    {157, "Cannot add or subtract relocatable symbols"},
    {158, "Invalid register combination"},
    {159, "286/287 instructions are not enabled"},
    {160, "Invalid symbol reference"},
    {161, "Code generation error"},
    {162, "ASM expected"},
    {163, "Duplicate dynamic method index"},
    {164, "Duplicate resource identifier"},
    {165, "Duplicate or invalid export clause"},
    {166, "Procedure or function identifier expected"},
    {167, "Cannot export this symbol"},
    {168, "Duplicate export name"},
    {169, "Executable file header too large"},
    {200, "Division by zero"},
    {205, "Floating point overflow", MessageRoute::LocalScreen},
    {206, "Floating point underflow", MessageRoute::LocalScreen},
    {207, "Invalid floating point  operation", MessageRoute::LocalScreen},
};

// Stands in for a number that has no row; the table has gaps, such as 9 and 201.
const char kUndocumented[] = "Not documentated.";

// Above 127, so it is kept unsigned here and cast to char where it is appended.
const uint8_t kHorizontalLine = 196;  // code page 437

// Bypasses the output path: no carrier check, no code expansion and nothing sent to the port. The
// line end comes from WriteStdOutLine.
void WriteLocalLine(const char* text) {
  TextView view = View(text);
  platform::WriteStdOutLine(view.chars, view.length);
}

// "  " followed by `before` lines, the title, and `after` lines.
void SendRule(uint8_t before, const char* title, uint8_t after) {
  // The rule is built whole and sent once, so it passes a single carrier check and gets one line
  // end. The title goes through code expansion with it, so a title should hold no "|" or "@"
  // codes.
  Text rule;
  rule.Assign("  ");
  for (uint8_t i = 0; i < before; ++i) rule.Append(static_cast<char>(kHorizontalLine));
  rule.Append(title);
  for (uint8_t i = 0; i < after; ++i) rule.Append(static_cast<char>(kHorizontalLine));
  SendLine(rule);
}

// For the report's fixed texts only, since codes are expanded on this way; a text that holds the
// program path goes through SendLineAsItStands instead.
void SendReportLine(const char* text) { SendLine(View(text)); }

Text ProgramPath() {
  Text path;
  uint16_t length = 0;
  if (platform::GetArg(0, path.chars, path.Capacity(), &length)) path.length = static_cast<uint8_t>(length);
  return path;
}

}  // namespace

// Searches the table from the top and shows the text of the first row with this number, by that
// row's route. Every route ends the line, which lets the caller send a prefix without a line end
// first.
void WriteErrorMessage(uint8_t number) {
  for (const ErrorMessage& message : kErrorMessages) {
    if (message.Number != number) continue;
    if (message.Route == MessageRoute::OutputPath)
      SendReportLine(message.Text);
    else
      WriteLocalLine(message.Text);
    // Leaving here keeps the fallback text below from following a message that was found.
    return;
  }
  // Reached only when no row matches; this text goes to the local screen alone.
  WriteLocalLine(kUndocumented);
}

// Everything sent below passes the carrier check, so with checking on and the caller gone the
// program halts with code 99 inside one of the sends, and the steps after it are not reached.
void RunTimeErrorReport() {
  // The error address decides, not the exit code: a program that ends with a nonzero code but no
  // error address shows no report.
  if (platform::GetErrorAddress() == 0) return;
  Text path = ProgramPath();

  // The colour is set ahead of the clear so that whatever colour the program last used does not
  // carry into the report. Without ANSI this sends nothing.
  SetColour(7, 0);
  ClearScreen();
  SendNewLine();
  SendReportLine("  GANTRY has intercepted a run-time error!");
  SendNewLine();
  SendReportLine("  Exception: Your computer has attempted to execute an invalid");
  SendReportLine("  instruction due to an error in one of your programs,");
  // The lines with the program path go out as they stand: a folder named
  // x@PHONENR@y must not show a phone number or a colour.
  Text namely;
  // These 10 characters and the path share one text of 255. A path of up to 243 characters leaves
  // room for the CR and LF; one beyond 245 loses its own end.
  namely.Assign("  namely: ");
  namely.Append(path);
  SendLineAsItStands(namely);
  SendNewLine();
  SendReportLine("  This is NOT a GANTRY error, but GANTRY is reporting the error so");
  SendReportLine("  you will know what program caused the error and so you can tpke");
  SendReportLine("  appropriate steps to prevent this same error from occuring again.");
  SendNewLine();
  SendReportLine("  Please write down the information below and contact the publisher");
  Text publisher;
  publisher.Assign("  of ");
  publisher.Append(path);
  // With 5 characters before the path and 34 after it, a path of up to 214 keeps the sentence and
  // its line end whole. Beyond that the line end is cut first, then the sentence's tail.
  publisher.Append(" so they may correct the problem. ");
  SendLineAsItStands(publisher);
  SendReportLine("  It might also be a good idea to write down WHEN this error occures,");
  SendReportLine("  it may be valuable information for the programmer.");
  SendNewLine();
  // 7 line characters, the 21 of the title and 37 more make 65, the width of the closing rule
  // below; change one and the frame's edges no longer match.
  SendRule(7, "[ ERROR INFORMATION ]", 37);

  // Read before the end of this procedure sets it to 0.
  int16_t exitCode = platform::GetExitCode();
  Text number;
  number.Assign("  Fatal error no. ");
  number.Append(IntToText(exitCode, 0));
  number.Append(": ");
  // Sent without a line end, so that the message completes the line: "  Fatal error no. 200:
  // Division by zero".
  SendText(number);
  // The number is shown in full but looked up by its low byte: 456 is printed as 456 and finds the
  // message of 200, since 456 - 256 = 200.
  WriteErrorMessage(static_cast<uint8_t>(exitCode & 0xFF));

  SendRule(65, "", 0);
  SendNewLine();

  // The error is handled: the run time prints nothing more and the program
  // ends with exit code 0.
  platform::SetExitCode(0);
  // With the address at 0, a further call of this procedure returns at its first test.
  platform::SetErrorAddress(0);
}
