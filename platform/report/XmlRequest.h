#pragma once
// The print service's side of the XML print request: reads the request
// file and runs it on a report engine (print, preview, design, PDF export).

#include "platform/report/Engine.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace report {

struct XmlDefinition {
    QString name;
    QString type; // ftString, ftInteger, ftFloat, ftDate, ftTime, ftDateTime, ftBlob
};

struct XmlRequest {
    QString report;
    bool label = false;
    bool printDialog = false;
    QString title;
    QString action;
    QString fileType;
    QString fileName;
    std::vector<std::pair<XmlDefinition, QString>> constants;
    std::vector<XmlDefinition> variables, fields;
    struct Header {
        std::vector<std::pair<QString, QString>> vars;
        std::vector<std::vector<std::pair<QString, QString>>> rows;
    };
    std::vector<Header> headers;
};

// Reads a request file; throws std::runtime_error when it is malformed.
XmlRequest readXmlRequest(const QString &path);
// Decodes a value written through the request's text encoding.
QString decodeRequestText(const QString &text);
// Decodes a tag written for a name that is no plain XML name.
QString decodeTagName(const QString &tag);
// Runs the request on the engine. Returns false when the user cancelled;
// throws std::runtime_error with the text to show on a failure.
bool runXmlRequest(const XmlRequest &request, Engine &engine);

} // namespace report
