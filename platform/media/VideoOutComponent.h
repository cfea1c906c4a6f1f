#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <utility>
#include <vector>

// The list of video outputs of this machine and their display modes, and the one chosen with
// UseDefault; only outputs that open are listed. Devices: "Firewire" (modes "Apple Firewire NTSC"
// and "Apple Firewire PAL": the DV stream to the device on the machine's FireWire port where it has
// one, else to a file or named pipe) and "Screen" (one mode a display, with the program's sound).
class VideoOutComponent
{
public:
    enum class Kind { DvStream, Screen };

    struct Device
    {
        QString name;
        Kind kind = Kind::DvStream;
        QStringList modes;
        int firewirePort = -1; // Firewire: the FireWire port the DV stream goes to; -1: none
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

    // ---- What a display mode is (the output-device dialog shows it) ----
    struct ModeDetails
    {
        int width = 0; // pixels
        int height = 0;
        int hRes = 72; // pixels an inch
        int vRes = 72;
        double refreshRate = 0; // pictures a second
        qint32 pixelType = 0;   // bits a pixel (40 or less) or a four-character code
        qint32 codecType = 0;   // the codec the mode compresses to; 0: pictures go as they are
        qint32 codecComponent = 0;
        bool continuous = false; // the output shows pictures continuously
    };

    // Details of a mode that differ from what its kind of device gives: a listing made by hand,
    // which is how tests give the dialog a device of other modes on a machine that has none.
    void setModeDetails(int device, int mode, const ModeDetails &details);

    // The kit's queries of one mode, from modeDetails.
    void DisplayPixels(int device, int mode, int &width, int &height) const;
    void DisplayPixelsRes(int device, int mode, int &hRes, int &vRes) const;
    double RefreshRate(int device, int mode) const;
    qint32 PixelType(int device, int mode) const;
    qint32 DecompressorCodecType(int device, int mode) const;
    qint32 DecompressorCodecComponent(int device, int mode) const;
    bool DecompressorVideoDisplayContinuous(int device, int mode) const;

private:
    // The details of a mode; all 0 for one that is not listed.
    ModeDetails modeDetails(int device, int mode) const;

    // The names stored settings and the first-run setup use.
    static QString firewireName() { return QStringLiteral("Firewire"); }

    static QString firewireNtscMode() { return QStringLiteral("Apple Firewire NTSC"); }

    static QString firewirePalMode() { return QStringLiteral("Apple Firewire PAL"); }

    std::vector<Device> m_devices;
    int m_device = 0;
    int m_mode = 0;
    std::map<std::pair<int, int>, ModeDetails> m_details;
};

// A four-character code as QuickTime packs it: the first character in the highest byte.
constexpr qint32 VideoOut_StringToOSType(const char (&code)[5])
{
    return qint32((quint32(quint8(code[0])) << 24) | (quint32(quint8(code[1])) << 16)
                  | (quint32(quint8(code[2])) << 8) | quint32(quint8(code[3])));
}

// The four characters of a code packed so.
QString VideoOut_OSType2String(qint32 type);
