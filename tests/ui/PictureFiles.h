#pragma once

// Picture files made for the window tests, maps that hold pictures, and stand-ins for the picture reader.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <zlib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/DocumentFactory.h"
#include "document/VQDocument.h"

namespace velquine::test {

// A PNG file of the size whose pixels all lie beyond its few bytes of data.
inline QByteArray pngOfSize(quint32 width, quint32 height)
{
    const auto bigEndian = [](quint32 value) {
        const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
        return QByteArray(bytes, 4);
    };
    const auto chunk = [&](const char* type, const QByteArray& data) {
        const QByteArray typed = QByteArray(type) + data;
        const auto crc = quint32(::crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size())));
        return bigEndian(quint32(data.size())) + typed + bigEndian(crc);
    };
    const QByteArray header = bigEndian(width) + bigEndian(height) + QByteArray("\x08\x06\0\0\0", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header)
        + chunk("IDAT", qCompress(QByteArray(64, '\0')).mid(4)) + chunk("IEND", {});
}

// A map of a root with a child for each picture, written by the program's own document code, the pictures stored
// as the bytes given; the children titled "Picture 1" and on, or as given; the root selected when asked.
inline void writeMapOfPictures(const QString& path, const std::vector<QByteArray>& pictures,
                               const std::vector<std::string>& titles = {}, bool rootSelected = false)
{
    const std::shared_ptr<VQDocument> document = DocumentFactory::makeUntitledDocument();
    document->beginEditingSession("Pictures");
    const Node root = document->createRootNode("Pictures", {0, 0}, false);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        std::optional<Node> child =
            document->createChildNode(root.uid, i < titles.size() ? titles[i] : "Picture " + std::to_string(i + 1));
        ASSERT_TRUE(child);
        child->setUnreadPicture(Bytes(pictures[i].begin(), pictures[i].end()));
        document->updateNodes({*child}, NodeUpdateOperation::imageSet, false);
    }
    document->commitEditingSession();
    if (rootSelected)
        document->projectForLoading().setSelectedNodes({root});
    std::optional<std::string> error;
    ASSERT_TRUE(document->writeToURL(path.toStdString(), std::string(VQDocument::documentType), &error))
        << error.value_or("");
}

// A stand-in for the picture reader (VELQUINE_PICTURE_READER, PictureReading::setReaderPath), running the shell
// script given.
inline void writeReader(const QString& path, const QString& script)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("#!/bin/sh\n" + script.toUtf8() + "\n");
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace velquine::test
