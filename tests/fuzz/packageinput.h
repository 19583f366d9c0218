#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

// The input of the workbook targets. A byte changed inside a deflated part
// of a zip package breaks the part's checksum, so mutations of a package
// almost never reach the XML readers; the targets therefore take the parts'
// text and zip it themselves. An input that starts with "@@" is a list of
// parts, each a header line and the part's bytes:
//   @@ [Content_Types].xml
//   <?xml version="1.0"?><Types ...
//   @@= xl/workbook.xml
//   <?xml ...
// "@@" starts a header at the start of the input or of a line; "=" right
// after it stores the part instead of deflating it; one space before the
// name is dropped. A part's bytes run to the line break before the next
// header (that line break excluded) or to the end of the input. A later part
// of the same name replaces an earlier one. Any other input (a zip package
// as it is, an XLS file, anything) is written as it is.
namespace PackageInput {
// Writes the workbook that the input describes into the targets' temporary
// folder under this name and returns its path.
QString write(const uint8_t *data, size_t size, const QString &name);
} // namespace PackageInput
