#pragma once
// What the page-to-PDF converter (screens/NDHTMLtoPDF) tells whoever asked for a PDF. Both calls
// are optional and come on the main thread, once per converter.

#include <optional>
#include <string>

#include "platform/Error.h"

class NDHTMLtoPDF;

class NDHTMLtoPDFDelegate {
public:
    virtual ~NDHTMLtoPDFDelegate() = default;
    // The PDF file has been written.
    virtual void HTMLtoPDFDidSucceed(NDHTMLtoPDF& /*converter*/) {}
    // The page failed to load, never said it had rendered, or the file could not be written.
    virtual void HTMLtoPDFDidFail(NDHTMLtoPDF& /*converter*/) {}
};

// What a delegate reads of the converter that reports to it, without seeing its class (defined
// with the converter): the file it writes, and why it failed once it has.
std::string convertedPDFPath(const NDHTMLtoPDF& converter);
std::optional<platform::Error> conversionFailure(const NDHTMLtoPDF& converter);
