#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <initializer_list>

// The OLE2 compound-file container of Excel 5 workbooks, through libgsf.
namespace OleStorage {

enum class Result { Ok, NotOle, NoStream, Corrupt };

// True when the bytes begin with the compound-file signature.
bool IsOle(QByteArrayView file);
// The first of the named streams the container holds; *name tells which one.
Result ReadStream(QByteArrayView file, std::initializer_list<const char*> names, QByteArray* stream,
                  const char** name = nullptr);
// A compound file holding one stream.
bool WriteSingleStream(QByteArrayView stream, const char* name, QByteArray* file);

} // namespace OleStorage
