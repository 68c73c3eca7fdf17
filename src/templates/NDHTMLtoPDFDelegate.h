#pragma once
// What the page-to-PDF converter (screens/NDHTMLtoPDF) tells whoever asked for a PDF. Both calls
// are optional and come on the main thread, once per converter.

class NDHTMLtoPDF;

class NDHTMLtoPDFDelegate {
public:
    virtual ~NDHTMLtoPDFDelegate() = default;
    // The PDF file has been written.
    virtual void HTMLtoPDFDidSucceed(NDHTMLtoPDF& /*converter*/) {}
    // The page failed to load, never said it had rendered, or the file could not be written.
    virtual void HTMLtoPDFDidFail(NDHTMLtoPDF& /*converter*/) {}
};
