// Hands a schematic document to the clipboard in the circuit editor's format.
#pragma once

#include <QString>

inline constexpr const char *schematicMimeType = "application/x-Velt";

// A text that does not begin with "<" is a message for the user: the clipboard
// is left alone and false is returned. A non-empty plainText goes beside the document
// as text/plain, for pasting the values into anything else.
bool putSchematicOnClipboard(const QString &document, const QString &plainText = QString());
