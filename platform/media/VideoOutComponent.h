#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The list of video outputs of this machine and their display modes, and the one chosen with
// UseDefault. Devices: "Firewire" (a DV stream to a file or named pipe, modes "Apple Firewire NTSC"
// and "Apple Firewire PAL"), "Screen" (one mode a display) and DeckLink cards, listed only where
// one is present.
class VideoOutComponent
{
public:
    enum class Kind { DvStream, Screen, DeckLink };

    struct Device
    {
        QString name;
        Kind kind = Kind::DvStream;
        QStringList modes;
        int cardIndex = 0; // DeckLink: the card's index
    };

    // Lists the outputs present now.
    VideoOutComponent();
    // A listing given by the caller (tests, the settings dialog's own list).
    explicit VideoOutComponent(std::vector<Device> devices);

    int flavorcount() const { return int(m_devices.size()); }

    QString Name(int device) const;
    int NumberOfModes(int device) const;
    QString DisplayModeName(int device, int mode) const;
    // Chooses the device and mode a VideoOut made from this component drives; out of range clamps
    // to the nearest that exists.
    void UseDefault(int device, int mode);

    int selectedDevice() const { return m_device; }

    int selectedMode() const { return m_mode; }

    // The chosen device, or nullptr when none is listed.
    const Device *selected() const;

    // The names stored settings and the first-run setup use.
    static QString firewireName() { return QStringLiteral("Firewire"); }

    static QString firewireNtscMode() { return QStringLiteral("Apple Firewire NTSC"); }

    static QString firewirePalMode() { return QStringLiteral("Apple Firewire PAL"); }

private:
    std::vector<Device> m_devices;
    int m_device = 0;
    int m_mode = 0;
};
