// Qt's own messages. What decoders say about a broken file (libtiff's
// warnings under Qt's TIFF reader, QImage's "out of memory") would stand
// beside the runtime error's one line: it is kept off standard error unless a
// logging rule (QT_LOGGING_RULES) asks for messages. Loading a picture
// listens to it. So is Qt's notice that XDG_RUNTIME_DIR is unset, about a
// folder the programs do not use.
#pragma once

#include <QStringList>

namespace forms {

// Routes Qt's messages through the filter; once is enough, more is harmless.
void installMessageFilter();

// What decoders say while one is alive; one made while another is alive
// listens in its stead until it goes, and then hands it what it heard.
class DecoderMessages {
public:
    DecoderMessages();
    ~DecoderMessages();
    DecoderMessages(const DecoderMessages&) = delete;
    DecoderMessages& operator=(const DecoderMessages&) = delete;

    const QStringList& messages() const { return messages_; }

private:
    QStringList messages_;
    QStringList* outer_;
};

// Qt's TIFF reader leaves libtiff's messages to libtiff, which writes them
// to standard error itself: from the first call on, they go through Qt's
// messages as the other decoders' do. The runtime's own decoders set their
// libraries' error functions themselves.
void routeLibtiffMessages();

// While a platform is being started: its warnings are held back, and a
// failure to start it (Qt ends the program) becomes the one line
// "<program>: cannot open the display: <reason>" and exit status 1.
class PlatformStart {
public:
    explicit PlatformStart(const char* program);
    ~PlatformStart();  // the platform is up: what was held back goes out
    PlatformStart(const PlatformStart&) = delete;
    PlatformStart& operator=(const PlatformStart&) = delete;
};

}  // namespace forms
