#include "clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

bool putSchematicOnClipboard(const QString &document)
{
    if (!document.startsWith('<'))
        return false;
    // Only the editor's own format: pasting the document as plain text elsewhere is of no use.
    auto *data = new QMimeData;
    data->setData(schematicMimeType, document.toUtf8());
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    return true;
}
