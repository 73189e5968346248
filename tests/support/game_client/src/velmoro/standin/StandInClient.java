package velmoro.standin;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.LinkedHashMap;
import java.util.Map;
import java.util.Properties;
import java.util.zip.CRC32;
import java.util.zip.Deflater;

/**
 * A stand-in for the game client. It honours the launcher's boundary: reads
 * its options and the authentication file, may save a PNG screenshot with
 * its metadata file, prints the output it is told to, and exits with the
 * code it is told to.
 *
 * Behaviour comes from environment variables (tests) or from
 * "standin.properties" in the working folder (the demo), the file winning:
 *   VELMORO_STANDIN_STDOUT / stdout   lines for standard output ("\n" separated)
 *   VELMORO_STANDIN_STDERR / stderr   lines for standard error
 *   VELMORO_STANDIN_EXIT / exit       exit code (default 0)
 *   VELMORO_STANDIN_RUN_MS / runMs    how long to stay running (default 3000)
 *   VELMORO_STANDIN_SCREENSHOT / screenshot   "1": save one screenshot
 *   VELMORO_STANDIN_REPORT / report   path of a JSON report of what it received
 */
public final class StandInClient {
    private StandInClient() {}

    public static void main(String[] args) throws Exception {
        Map<String, String> options = parseOptions(args);
        Properties control = readControl();
        String authText = readAuthFile(options.get("--velmoroAuthFile"));

        System.out.println("Velmoro stand-in client started with " + args.length + " arguments");
        printLines(setting(control, "stdout", "VELMORO_STANDIN_STDOUT"), false);
        printLines(setting(control, "stderr", "VELMORO_STANDIN_STDERR"), true);

        String screenshot = null;
        if ("1".equals(setting(control, "screenshot", "VELMORO_STANDIN_SCREENSHOT"))) {
            screenshot = saveScreenshot(options);
        }
        String report = setting(control, "report", "VELMORO_STANDIN_REPORT");
        if (report != null && !report.isEmpty()) {
            writeReport(Paths.get(report), args, options, authText, screenshot);
        }
        System.out.flush();
        System.err.flush();
        Thread.sleep(parseLong(setting(control, "runMs", "VELMORO_STANDIN_RUN_MS"), 3000));
        System.exit((int) parseLong(setting(control, "exit", "VELMORO_STANDIN_EXIT"), 0));
    }

    private static Map<String, String> parseOptions(String[] args) {
        Map<String, String> options = new LinkedHashMap<>();
        for (int i = 0; i < args.length; i++) {
            if (args[i].startsWith("--") && i + 1 < args.length) {
                options.put(args[i], args[i + 1]);
                i++;
            }
        }
        return options;
    }


    private static Properties readControl() {
        Properties control = new Properties();
        Path file = Paths.get("standin.properties");
        if (Files.isRegularFile(file)) {
            try (InputStream in = Files.newInputStream(file)) {
                control.load(in);
            } catch (IOException ignored) {
                // no control file: environment only
            }
        }
        return control;
    }

    private static String setting(Properties control, String key, String variable) {
        String value = control.getProperty(key);
        return value != null ? value : System.getenv(variable);
    }

    private static long parseLong(String text, long fallback) {
        try {
            return text == null ? fallback : Long.parseLong(text.trim());
        } catch (NumberFormatException e) {
            return fallback;
        }
    }

    private static String readAuthFile(String path) {
        if (path == null) {
            return null;
        }
        try {
            return new String(Files.readAllBytes(Paths.get(path)), StandardCharsets.UTF_8);
        } catch (IOException e) {
            System.err.println("Auth file unreadable: " + e.getMessage());
            return null;
        }
    }

    private static void printLines(String text, boolean error) {
        if (text == null || text.isEmpty()) {
            return;
        }
        for (String line : text.replace("\\n", "\n").split("\n", -1)) {
            (error ? System.err : System.out).println(line);
        }
    }

    private static String saveScreenshot(Map<String, String> options) throws IOException {
        String folder = System.getProperty("velmoro.screenshotsDir");
        if (folder == null || folder.isEmpty()) {
            return null;
        }
        Path dir = Paths.get(folder);
        Files.createDirectories(dir);
        int width = (int) parseLong(options.get("--width"), 4);
        int height = (int) parseLong(options.get("--height"), 3);
        Path png = dir.resolve("velmoro-" + System.currentTimeMillis() + ".png");
        Files.write(png, pngBytes(Math.max(1, Math.min(width, 64)), Math.max(1, Math.min(height, 64))));
        StringBuilder meta = new StringBuilder("{\"schemaVersion\":1");
        appendField(meta, "gameId", options.get("--velmoroGameId"));
        appendField(meta, "gameTitle", options.get("--velmoroGameTitle"));
        appendField(meta, "gameVersionId", options.get("--velmoroGameVersionId"));
        appendField(meta, "gameVersionLabel", options.get("--velmoroGameVersionLabel"));
        meta.append('}');
        Files.write(Paths.get(png + ".meta.json"), meta.toString().getBytes(StandardCharsets.UTF_8));
        return png.toString();
    }

    private static void appendField(StringBuilder json, String key, String value) {
        if (value != null) {
            json.append(",\"").append(key).append("\":").append(quote(value));
        }
    }

    private static String quote(String value) {
        StringBuilder out = new StringBuilder("\"");
        for (char c : value.toCharArray()) {
            if (c == '"' || c == '\\') {
                out.append('\\').append(c);
            } else if (c < 0x20) {
                out.append(String.format("\\u%04x", (int) c));
            } else {
                out.append(c);
            }
        }
        return out.append('"').toString();
    }

    static byte[] pngBytes(int width, int height) throws IOException {
        ByteArrayOutputStream raw = new ByteArrayOutputStream();
        for (int y = 0; y < height; y++) {
            raw.write(0); // no filter
            for (int x = 0; x < width; x++) {
                raw.write(40 + x * 3);
                raw.write(120);
                raw.write(200 - y * 3);
            }
        }
        Deflater deflater = new Deflater();
        deflater.setInput(raw.toByteArray());
        deflater.finish();
        ByteArrayOutputStream packed = new ByteArrayOutputStream();
        byte[] buffer = new byte[4096];
        while (!deflater.finished()) {
            packed.write(buffer, 0, deflater.deflate(buffer));
        }
        ByteArrayOutputStream png = new ByteArrayOutputStream();
        png.write(new byte[] {(byte) 137, 80, 78, 71, 13, 10, 26, 10});
        ByteArrayOutputStream header = new ByteArrayOutputStream();
        writeInt(header, width);
        writeInt(header, height);
        header.write(new byte[] {8, 2, 0, 0, 0});
        writeChunk(png, "IHDR", header.toByteArray());
        writeChunk(png, "IDAT", packed.toByteArray());
        writeChunk(png, "IEND", new byte[0]);
        return png.toByteArray();
    }

    private static void writeInt(ByteArrayOutputStream out, int value) {
        out.write(value >>> 24);
        out.write(value >>> 16);
        out.write(value >>> 8);
        out.write(value);
    }

    private static void writeChunk(ByteArrayOutputStream out, String type, byte[] data) throws IOException {
        writeInt(out, data.length);
        byte[] name = type.getBytes(StandardCharsets.US_ASCII);
        out.write(name);
        out.write(data);
        CRC32 crc = new CRC32();
        crc.update(name);
        crc.update(data);
        writeInt(out, (int) crc.getValue());
    }

    private static void writeReport(Path file, String[] args, Map<String, String> options, String authText,
                                    String screenshot) throws IOException {
        StringBuilder json = new StringBuilder("{");
        json.append("\"args\":[");
        for (int i = 0; i < args.length; i++) {
            json.append(i == 0 ? "" : ",").append(quote(args[i]));
        }
        json.append("],\"workingDirectory\":").append(quote(Paths.get("").toAbsolutePath().toString()));
        json.append(",\"javaHome\":").append(quote(String.valueOf(System.getenv("JAVA_HOME"))));
        json.append(",\"gameDir\":").append(quote(String.valueOf(System.getProperty("velmoro.gameDir"))));
        json.append(",\"language\":").append(quote(String.valueOf(System.getProperty("velmoro.language"))));
        json.append(",\"screenshotsDir\":").append(quote(String.valueOf(System.getProperty("velmoro.screenshotsDir"))));
        json.append(",\"auth\":").append(authText == null ? "null" : quote(authText));
        json.append(",\"screenshot\":").append(screenshot == null ? "null" : quote(screenshot));
        json.append('}');
        Files.write(file, json.toString().getBytes(StandardCharsets.UTF_8));
    }
}
