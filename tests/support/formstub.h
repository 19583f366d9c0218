/*
 * Records form posts and answers them from a script, on the test's event loop. incomingConnection
 * makes a plain or a TLS socket, depending on whether start was given a certificate, and both
 * kinds feed onData. That gathers bytes per socket until head and body are complete, stores the
 * decoded request in seen, and looks the answer up by page in replies and statuses. Tests read the
 * requests back through seen or on.
 */
#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// A form service on 127.0.0.1 (plain or TLS): keeps every request with its
// page and form fields decoded as a web server decodes them ("+" is a blank,
// "&" separates fields), and answers each page with its scripted body
// (`fallback` for pages without one).
class FormStub : public QTcpServer
{
public:
    struct Seen
    {
        QByteArray page; // the last segment of the path
        QByteArray body;
        QList<QPair<QString, QString>> fields;

        QStringList names() const
        {
            QStringList out;
            for (const auto &f : fields)
                out << f.first;
            return out;
        }
        // The first field of that name wins when it is repeated. A missing field gives a null
        // string, while one sent empty gives an empty string; has tells whether it was sent at
        // all.
        QString value(const QString &name) const
        {
            for (const auto &f : fields)
                if (f.first == name)
                    return f.second;
            return QString();
        }
        bool has(const QString &name) const { return names().contains(name); }
    };

    // A self-signed certificate for 127.0.0.1 made by openssl in folder;
    // false when openssl is missing or failed.
    static bool makeCertificate(const QString &folder, QSslCertificate *certificate, QSslKey *key)
    {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                       "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", folder + "/key.pem", "-out",
                       folder + "/cert.pem"});
        // Key generation can be slow, hence the wait of up to 60 seconds in place of the default.
        if (!openssl.waitForStarted() || !openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            return false;
        QFile certFile(folder + "/cert.pem");
        QFile keyFile(folder + "/key.pem");
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
            return false;
        *certificate = QSslCertificate(&certFile, QSsl::Pem);
        *key = QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem);
        // Files that open but do not parse leave null objects, which count as failure too.
        return !certificate->isNull() && !key->isNull();
    }

    // Without arguments the certificate is null, which selects plain HTTP. Port 0 lets the system
    // pick a free one, so tests can run side by side.
    bool start(const QSslCertificate &certificate = QSslCertificate(), const QSslKey &key = QSslKey())
    {
        m_certificate = certificate;
        m_key = key;
        return listen(QHostAddress::LocalHost, 0);
    }
    QString base(const QString &folder = QStringLiteral("/tick/")) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3")
            .arg(m_certificate.isNull() ? "http" : "https")
            .arg(serverPort())
            .arg(folder);
    }
    // The requests for one page, in the order they were completed.
    QList<Seen> on(const QByteArray &page) const
    {
        QList<Seen> out;
        for (const Seen &s : seen)
            if (s.page == page)
                out << s;
        return out;
    }

    // For example, "a=1%2B2+3&b" gives a with "1+2 3" and b with an empty value. Empty parts, as
    // in "a=1&&b=2", are dropped, and repeated names are all kept in order.
    static QList<QPair<QString, QString>> decode(const QByteArray &body)
    {
        QList<QPair<QString, QString>> out;
        for (const QByteArray &part : body.split('&')) {
            if (part.isEmpty())
                continue;
            const int eq = part.indexOf('=');
            QByteArray name = eq < 0 ? part : part.left(eq);
            QByteArray value = eq < 0 ? QByteArray() : part.mid(eq + 1);
            // Blanks are restored before percent-decoding. The other way round, a plus sign sent
            // as "%2B" would turn into a blank as well.
            name.replace('+', ' ');
            value.replace('+', ' ');
            out << qMakePair(QUrl::fromPercentEncoding(name), QUrl::fromPercentEncoding(value));
        }
        return out;
    }

    QHash<QByteArray, QByteArray> replies;
    QByteArray fallback = "17";
    // Per page: the status line's code and reason phrase ("200 OK" without one).
    QHash<QByteArray, QByteArray> statuses;
    QList<Seen> seen;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        QTcpSocket *socket;
        if (!m_certificate.isNull()) {
            auto *ssl = new QSslSocket(this);
            ssl->setSocketDescriptor(descriptor);
            // Certificate and key have to be in place before the handshake starts. After it,
            // readyRead delivers decrypted bytes, so onData needs no TLS case.
            ssl->setLocalCertificate(m_certificate);
            ssl->setPrivateKey(m_key);
            ssl->startServerEncryption();
            socket = ssl;
        } else {
            socket = new QTcpSocket(this);
            socket->setSocketDescriptor(descriptor);
        }
        connect(socket, &QIODevice::readyRead, this, [this, socket] { onData(socket); });
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    void onData(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // Stays 0 for a request without a Content-Length, such as a GET, which is then complete at
        // the end of its head.
        int length = 0;
        for (const QByteArray &line : buffer.left(end).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toInt();
        }
        // The 4 is the blank line's "\r\n\r\n": a head ending at 100 with a length of 20 needs 124
        // bytes, and until then the next readyRead continues.
        if (buffer.size() < end + 4 + length)
            return;
        Seen s;
        const QByteArray path = buffer.left(buffer.indexOf('\n')).split(' ').value(1);
        // "POST /tick/add.php HTTP/1.1" gives "add.php"; a query string would stay part of the
        // page.
        s.page = path.mid(path.lastIndexOf('/') + 1);
        s.body = buffer.mid(end + 4, length);
        s.fields = decode(s.body);
        // This ends the life of what buffer refers to, so path, body and fields are copied out
        // before it.
        m_buffers.remove(socket);
        seen << s;
        const QByteArray body = replies.value(s.page, fallback);
        socket->write("HTTP/1.1 " + statuses.value(s.page, "200 OK") + "\r\nContent-Type: text/html\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QSslCertificate m_certificate;
    QSslKey m_key;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};
