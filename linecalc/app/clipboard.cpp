#include "clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

bool putSchematicOnClipboard(const QString &document, const QString &plainText)
{
    if (!document.startsWith('<'))
        return false;
    // The editor's own format, and the values for any other program (the schematic
    // document itself is of no use there).
    auto *data = new QMimeData;
    data->setData(schematicMimeType, document.toUtf8());
    if (!plainText.isEmpty())
        data->setText(plainText);
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    return true;
}
