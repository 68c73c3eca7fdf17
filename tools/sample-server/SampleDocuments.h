#pragma once
// Documents the server makes rather than keeps as files: the harbour report, a PDF of several
// pages drawn with cairo when the publication is read (so no large binary lives in the sample).

#include <map>
#include <string>

namespace sampleserver {

// The file name of the generated report and its page count.
inline constexpr const char* kReportDocumentName = "harbour-report.pdf";
inline constexpr int kReportPageCount = 4;

// The report's bytes: kReportPageCount A4 pages (595 × 842 points), each with a heading, lines
// of text, a thin rule and its page number; page 2 holds a bar chart. "" when cairo fails.
std::string makeReportPDF();

// Adds the generated documents that `documents` does not hold yet.
void addGeneratedDocuments(std::map<std::string, std::string>& documents);

}  // namespace sampleserver
