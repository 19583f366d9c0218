#include "packageinput.h"

#include "fuzzsupport.h"

#include <QByteArray>
#include <QVector>

#include <zip.h>

namespace {
// More parts than any workbook has; the rest of a longer list is dropped, so
// that the zipping stays cheap whatever the input.
constexpr int MaxParts = 1000;

struct Part
{
    QByteArray name;
    const char *data;
    int size;
    bool stored;
};

QVector<Part> partsOf(const QByteArray &input)
{
    QVector<Part> parts;
    int at = 0; // start of the current header line
    while (at >= 0 && parts.size() < MaxParts) {
        const int nameEnd = input.indexOf('\n', at);
        const int headerEnd = nameEnd < 0 ? input.size() : nameEnd;
        int nameStart = at + 2;
        const bool stored = nameStart < headerEnd && input.at(nameStart) == '=';
        if (stored)
            ++nameStart;
        if (nameStart < headerEnd && input.at(nameStart) == ' ')
            ++nameStart;
        const int bodyStart = nameEnd < 0 ? input.size() : nameEnd + 1;
        const int next = input.indexOf("\n@@", bodyStart - 1);
        const int bodyEnd = next < 0 ? input.size() : qMax(bodyStart, next);
        parts.append({input.mid(nameStart, headerEnd - nameStart), input.constData() + bodyStart,
                      bodyEnd - bodyStart, stored});
        at = next < 0 ? -1 : next + 1;
    }
    return parts;
}

// The package of the parts, or an empty array when libzip refuses to make
// one (the reader then gets an empty file).
QByteArray zipped(const QVector<Part> &parts)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        FuzzSupport::fail("no zip buffer");
    zip_t *zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!zip)
        FuzzSupport::fail("cannot open a zip buffer");
    zip_source_keep(buffer); // for reading the package after zip_close
    for (const Part &part : parts) {
        zip_source_t *source = zip_source_buffer(zip, part.data, zip_uint64_t(part.size), 0);
        if (!source)
            continue;
        const zip_int64_t index = zip_file_add(zip, part.name.constData(), source, ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(source);
            continue;
        }
        zip_set_file_compression(zip, zip_uint64_t(index), part.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    QByteArray package;
    if (zip_close(zip) != 0) {
        zip_discard(zip);
    } else if (zip_source_open(buffer) == 0) {
        char block[65536];
        zip_int64_t n;
        while ((n = zip_source_read(buffer, block, sizeof block)) > 0)
            package.append(block, int(n));
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    zip_error_fini(&error);
    return package;
}
} // namespace

namespace PackageInput {

QString write(const uint8_t *data, size_t size, const QString &name)
{
    if (size < 2 || data[0] != '@' || data[1] != '@')
        return FuzzSupport::writeInput(data, size, name);
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    const QByteArray package = zipped(partsOf(input));
    return FuzzSupport::writeInput(reinterpret_cast<const uint8_t *>(package.constData()),
                                   size_t(package.size()), name);
}

} // namespace PackageInput
