#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Stands in for the desktop: installed with QDesktopServices::setUrlHandler
// (slot "open"), it keeps every URL a program asks to open.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};
