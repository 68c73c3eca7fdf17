#pragma once
// The PDF library behind PDFDocument. Its source is the one file that speaks to the library;
// everything else of the reader (and nothing of gui/) sees only PDFDocument.

#include <string>

#include "pdfreader/PDFDocument.h"

namespace poppler_backend {

// Opens the file with one password ("" for none). Null with `error` set when it does not open;
// a file that needs another password gives ReaderPDFErrorLocked.
PDFDocumentRef open(const std::string& path, const std::string& password, platform::Error* error);

}  // namespace poppler_backend
