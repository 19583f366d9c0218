// Writes the exercise clock's minute tones: for minute n (1..5) n short beeps,
// for 0 one long tone. 16-bit mono PCM at 22050 Hz.
// Usage: wavegen OUTPUT_FOLDER
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Builds six short sounds in memory and saves each as a WAV file named after its minute. For each
// one the main function starts an empty sample vector, tone and silence append to it in playing
// order, and writeWav stores header and samples through put16 and put32. The first file that fails
// ends the run.
const int rate = 22050;

void tone(std::vector<int16_t> &samples, double seconds, double frequency)
{
    const int n = int(seconds * rate);
    const int fade = rate / 200; // 5 ms ramps avoid clicks
    for (int i = 0; i < n; ++i) {
        double gain = 0.6;
        if (i < fade)
            gain *= double(i) / fade;
        else if (n - i < fade)
            gain *= double(n - i) / fade;
        // The gain peaks at 0.6, so values stay within about 19660 and fit 16 bits.
        samples.push_back(int16_t(gain * 32767 * std::sin(2 * M_PI * frequency * i / rate)));
    }
}

void silence(std::vector<int16_t> &samples, double seconds)
{
    samples.insert(samples.end(), size_t(seconds * rate), 0);
}

// Writes the lowest byte first, as WAV needs, whatever the machine's own order: 22050 is 0x5622
// and becomes 22 56 00 00.
void put32(FILE *f, uint32_t v)
{
    const unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    std::fwrite(b, 1, 4, f);
}

void put16(FILE *f, uint16_t v)
{
    const unsigned char b[2] = {uint8_t(v), uint8_t(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

bool writeWav(const std::string &path, const std::vector<int16_t> &samples)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const uint32_t data = uint32_t(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    // The 36 bytes are WAVE (4), the format chunk (8 + 16) and the head of the data chunk (8).
    put32(f, 36 + data);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    put16(f, 1);        // PCM
    put16(f, 1);        // mono
    put32(f, rate);
    put32(f, rate * 2); // bytes per second
    put16(f, 2);        // block align
    put16(f, 16);       // bits per sample
    std::fwrite("data", 1, 4, f);
    put32(f, data);
    for (int16_t s : samples)
        put16(f, uint16_t(s));
    // Closing flushes buffered data, so a late write error can still show here.
    return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: wavegen OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    for (int minute = 0; minute <= 5; ++minute) {
        std::vector<int16_t> samples;
        if (minute == 0) {
            tone(samples, 1.5, 660);
        } else {
            // Minute 3 gives three rounds of 3307 tone and 3307 silent samples, about 0.9 seconds.
            for (int i = 0; i < minute; ++i) {
                tone(samples, 0.15, 880);
                silence(samples, 0.15);
            }
        }
        const std::string path = folder + "/" + std::to_string(minute) + ".wav";
        if (!writeWav(path, samples)) {
            std::fprintf(stderr, "wavegen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
