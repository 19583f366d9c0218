<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="de_DE">
<context>
    <name>AddressDB</name>
    <message>
        <source>Anprechpartner:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fachwart:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Str.:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PLZ:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ort:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tel.:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fax.:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Email:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Starter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nachname:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vorname:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>geboren:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>m</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>w</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sportler</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jahrgang</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nation</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Athlete</name>
    <message>
        <source>Das Datenfeld &lt;b&gt;Sportler&lt;/b&gt; wurde verallgemeinert und wird als &lt;b&gt;Personen&lt;/b&gt; auch für Kommissäre und Verantwortliche genutzt.&lt;p&gt;Alle bisher gespeicherten Personen werden jetzt als &lt;b&gt;Sportler&lt;/b&gt; gekennzeichnet.&lt;p&gt;Bitte ergänzen Sie selbständig die Kennzeichnung als Kommissär und/oder Verantworlicher.&lt;br&gt;Weitere Hinweise finden Sie in der Hilfe.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>InvalidReply</name>
    <message>
        <source>Internetzugriff ausgeschaltet!&lt;br&gt; siehe Menü - Einstellungen - Internetzugriff </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PrinterDialog</name>
    <message>
        <source>Der Druckerdialog konnte nicht geöffnet werden.&lt;br&gt;&lt;br&gt;Wahrscheinlich ist auf dem Computer &lt;b&gt;kein oder kein Standarddrucker&lt;/b&gt; eingerichtet.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QFileDialog</name>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are sure you want to delete &apos;%1&apos;?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QLineEdit</name>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QPlatformTheme</name>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Discard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Abort</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QPrintPreviewDialog</name>
    <message>
        <source>Print</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print Preview</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QPrintWidget</name>
    <message>
        <source>Printer</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QuonBaseText</name>
    <message>
        <source>Duplizieren</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bearbeiten</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reglement</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prüfen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tauschen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DE</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QuonDB</name>
    <message>
        <source>Keine Datenbank geöffnet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Die Datenbank ist Zugriffgeschützt.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Die Datenbank ist lesegeschützt.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Die Datenbank ist schreibgeschützt.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Das Layout konnte nicht gelesen werden.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Die Ergebnisse konnten nicht gelesen werden.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dies ist keine Datenbank vom erforderlichen Typ!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Der angegebene Index ist ungültig (&lt;=0).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Das Passwort ist ungültig.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QuonDBList</name>
    <message>
        <source>%1 &apos;%2&apos; existiert bereits!
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Die %1 &lt;b&gt;%2&lt;/b&gt; und &lt;b&gt;%3&lt;/b&gt; sind sehr ähnlich.&lt;p&gt;Handelt es sich um den gleichen %1 ?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TavixNetIo</name>
    <message>
        <source>Netzwerkverbindung verfügbar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wahrscheinlich ist die Netzwerkverbindung unterbrochen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Netzwerk rücksetzen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wollen Sie die Netzwerkverbidung wirklich neu initialisieren?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Netzwerk Bugfix</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unter &lt;b&gt;Windows 10 und neuer&lt;/b&gt; gibt es Probleme mit einigen &lt;b&gt;WLAN Karten&lt;/b&gt;. Dabei kommt es nach ca. 4-5 Minuten zur Verbindungsunterbrechung.&lt;p&gt;Verwenden Sie diese Möglichkeit nur, wenn das genannte Problem auftritt. Es kommt sonst zu unnötiger Netzwerkbelastung!&lt;p&gt;Sollte nicht &lt;b&gt;innerhalb der nächsten Minute&lt;/b&gt; die Verbindung wieder hergestellt sein, liegt wahrscheinlich ein anderes Problem vor.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;duplicated Application&lt;/b&gt;&lt;br&gt;&lt;br&gt;Das gleiche Programm läuft auch auf dem Rechner Namens &apos;&lt;b&gt;%1&lt;/b&gt;&apos;!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keine Daten über das externe Netzwerk!&lt;br&gt; Entweder ist ein &lt;b&gt;FIREWALL AKTIV&lt;/b&gt; oder die &lt;b&gt;Netzwerkverbindung ist unterbrochen&lt;/b&gt;! &lt;br&gt;&lt;br&gt;Bitte deaktivieren sie den Firewall bzw. prüfen das Netzwerk!&lt;br&gt;&lt;br&gt;Die Netzwerkverbindung wird jetzt neu initialisiert...&lt;br&gt;&lt;b&gt;Sollte das Problem bestehen bleiben, starten Sie dieses Program neu!&lt;/b&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;Versions Konflikt!&lt;/b&gt;&lt;br&gt;&lt;br&gt;Folgende Rechner verwenden eine andere, inkompatible Softwareversion:&lt;br&gt;&lt;br&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Es scheint Probleme mit dem Netzwerk zu geben.&lt;br&gt;&lt;b&gt;Die Empfangsqueue ist permanent voll!&lt;/b&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Es scheint Probleme mit dem Netzwerk zu geben.&lt;br&gt;&lt;b&gt;Die Sendequeue ist permanent voll!&lt;/b&gt;</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UciLicence</name>
    <message>
        <source>Für den Sportler &lt;b&gt;%1&lt;/b&gt; ist nicht die &lt;b&gt;11-stellige UCI-ID&lt;/b&gt; als Lizenz hinterlegt!&lt;br&gt;&lt;br&gt;Bitte korrigieren Sie dies!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Wertungsbogen</name>
    <message>
        <source>Wertungsbogen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trainingsbogen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wertungsblatt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>für Kunstradsport-Wettbewerbe</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UCI-ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wettbewerber</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pers. Bestl:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pkt.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>am:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verband:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verein:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wettbewerb:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Datum/Ort:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Veranstalter:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disziplin:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Startnummer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lfd.
Nr.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Übungs
Nr.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Übungstext</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Punkt-
Wert</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Takt-
Punkte</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Schwierigkeit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ausführung
Zeichen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ausführung</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wertungsbogen geprüft von:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unterschrift</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ansager:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Schreiber:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chief:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SCHWIERIGKEITS-PUNKTE:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>+ Taktische Punkte:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GESAMTPUNKTE:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ERGEBNIS:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>+ Ergebnis Jury 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>+ Ergebnis Jury 3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jury 1 + 2 (+ 3)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Abzug Ausführung:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Abzug Schwierigkeit:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ausgefahren:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gesamtabzug:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>: 2 oder 3 =</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Punkte</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>aufgestellt:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WB Name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prüfsumme:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>singleInstance</name>
    <message>
        <source>Programmstart</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Das Programm &lt;b&gt;%1&lt;/b&gt; scheint &lt;b&gt;schon einmal gestartet&lt;/b&gt; zu sein.&lt;br&gt;Wenn das Programm mehrfach gestartet wird, kann es zu &lt;b&gt;Datenverlusten&lt;/b&gt; kommen! &lt;br&gt;&lt;br&gt;Wollen Sie das Programm &lt;b&gt;trotzdem (noch einmal) starten&lt;/b&gt;?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
