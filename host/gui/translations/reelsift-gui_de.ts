<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>BatchDialog</name>
    <message>
        <source>Download a list</source>
        <translation>Eine Liste herunterladen</translation>
    </message>
    <message>
        <source>One address a line; lines starting with # are skipped</source>
        <translation>Eine Adresse pro Zeile; Zeilen, die mit # beginnen, werden übersprungen</translation>
    </message>
    <message>
        <source>Open file...</source>
        <translation>Datei öffnen …</translation>
    </message>
    <message>
        <source>en,de or all (none when empty)</source>
        <translation>en,de oder all (keine, wenn leer)</translation>
    </message>
    <message>
        <source>Download all</source>
        <translation>Alle herunterladen</translation>
    </message>
    <message>
        <source>Addresses:</source>
        <translation>Adressen:</translation>
    </message>
    <message>
        <source>Subtitles:</source>
        <translation>Untertitel:</translation>
    </message>
    <message>
        <source>A list of addresses</source>
        <translation>Eine Liste von Adressen</translation>
    </message>
    <message>
        <source>The list holds no address.</source>
        <translation>Die Liste enthält keine Adresse.</translation>
    </message>
    <message>
        <source>Subtitles are languages such as en,de, or all: %1</source>
        <translation>Untertitel werden als Sprachen angegeben, etwa en,de, oder all: %1</translation>
    </message>
</context>
<context>
    <name>DownloadItem</name>
    <message>
        <source>waiting</source>
        <translation>wartet</translation>
    </message>
    <message>
        <source>downloading</source>
        <translation>wird heruntergeladen</translation>
    </message>
    <message>
        <source>merging</source>
        <translation>wird zusammengeführt</translation>
    </message>
    <message>
        <source>finishing</source>
        <translation>wird fertiggestellt</translation>
    </message>
    <message>
        <source>done</source>
        <translation>fertig</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>angehalten</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>fehlgeschlagen</translation>
    </message>
    <message>
        <source>ffmpeg is needed to merge video and audio, to make audio files and to put subtitles and tags in; set it in the settings</source>
        <translation>ffmpeg wird benötigt, um Video und Ton zusammenzuführen, Audiodateien zu erstellen und Untertitel und Tags einzubetten; geben Sie es in den Einstellungen an</translation>
    </message>
    <message>
        <source>ffprobe is not on PATH; it tells the audio&apos;s codec</source>
        <translation>ffprobe ist nicht im PATH; es ermittelt den Codec des Tons</translation>
    </message>
    <message>
        <source>another download is writing %1</source>
        <translation>ein anderer Download schreibt bereits %1</translation>
    </message>
    <message>
        <source>every name from &quot;%1&quot; to &quot;%1 (99)&quot; is taken</source>
        <translation>alle Namen von „%1“ bis „%1 (99)“ sind vergeben</translation>
    </message>
    <message>
        <source>the download failed</source>
        <translation>der Download ist fehlgeschlagen</translation>
    </message>
    <message>
        <source>merging failed, the two streams stay: %1</source>
        <translation>Zusammenführen fehlgeschlagen, die beiden Datenströme bleiben erhalten: %1</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
    <message>
        <source>ffmpeg could not finish the file, the download stays: %1</source>
        <translation>ffmpeg konnte die Datei nicht fertigstellen, der Download bleibt erhalten: %1</translation>
    </message>
</context>
<context>
    <name>DownloadList</name>
    <message>
        <source>Downloads</source>
        <translation>Downloads</translation>
    </message>
    <message>
        <source>Search the downloads</source>
        <translation>Downloads suchen</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Fortsetzen</translation>
    </message>
    <message>
        <source>Resume all</source>
        <translation>Alle fortsetzen</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Open file</source>
        <translation>Datei öffnen</translation>
    </message>
    <message>
        <source>Open folder</source>
        <translation>Ordner öffnen</translation>
    </message>
    <message>
        <source>Copy address</source>
        <translation>Adresse kopieren</translation>
    </message>
    <message>
        <source>Download again</source>
        <translation>Erneut herunterladen</translation>
    </message>
    <message>
        <source>Clear finished</source>
        <translation>Fertige entfernen</translation>
    </message>
    <message>
        <source>%1 is not there any more</source>
        <translation>%1 ist nicht mehr vorhanden</translation>
    </message>
    <message>
        <source>No program was found to open %1</source>
        <translation>Es wurde kein Programm gefunden, um %1 zu öffnen</translation>
    </message>
</context>
<context>
    <name>DownloadModel</name>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>Tempo</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>Restzeit</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Status</translation>
    </message>
</context>
<context>
    <name>DownloadNotice</name>
    <message>
        <source>Downloaded %1</source>
        <translation>%1 heruntergeladen</translation>
    </message>
    <message>
        <source>Download of %1 failed</source>
        <translation>Download von %1 fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>EngineCheck</name>
    <message>
        <source>yt-dlp %1 is available (Debian %2)</source>
        <translation>yt-dlp %1 ist verfügbar (Debian %2)</translation>
    </message>
</context>
<context>
    <name>EngineDialog</name>
    <message>
        <source>Engine</source>
        <translation>Engine</translation>
    </message>
</context>
<context>
    <name>EnginePage</name>
    <message>
        <source>Check for update</source>
        <translation>Nach Aktualisierung suchen</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>An updated engine is used from the program&apos;s next start: the running program goes on with the engine it loaded.</source>
        <translation>Eine aktualisierte Engine wird ab dem nächsten Programmstart verwendet: Das laufende Programm arbeitet mit der bereits geladenen Engine weiter.</translation>
    </message>
    <message>
        <source>Engine:</source>
        <translation>Engine:</translation>
    </message>
    <message>
        <source>Came from:</source>
        <translation>Herkunft:</translation>
    </message>
    <message>
        <source>Library:</source>
        <translation>Bibliothek:</translation>
    </message>
    <message>
        <source>%1, used from the next start</source>
        <translation>%1, wird ab dem nächsten Start verwendet</translation>
    </message>
    <message>
        <source>not recorded</source>
        <translation>nicht vermerkt</translation>
    </message>
    <message>
        <source>Asking Debian&apos;s archive for its newest yt-dlp ...</source>
        <translation>Das Debian-Archiv wird nach dem neuesten yt-dlp gefragt …</translation>
    </message>
    <message>
        <source>Fetching yt-dlp %1 from Debian&apos;s archive and installing it ...</source>
        <translation>yt-dlp %1 wird aus dem Debian-Archiv geholt und installiert …</translation>
    </message>
    <message>
        <source>Cannot check for an update: %1</source>
        <translation>Suche nach Aktualisierungen nicht möglich: %1</translation>
    </message>
    <message>
        <source>The packed engine yt-dlp %1 is up to date: Debian&apos;s newest is yt-dlp %2 (%3).</source>
        <translation>Die mitgelieferte Engine yt-dlp %1 ist aktuell: Das neueste in Debian ist yt-dlp %2 (%3).</translation>
    </message>
    <message>
        <source>%1; the packed engine is yt-dlp %2.</source>
        <translation>%1; die mitgelieferte Engine ist yt-dlp %2.</translation>
    </message>
    <message>
        <source>%1
The library file is as it was.</source>
        <translation>%1
Die Bibliotheksdatei ist unverändert.</translation>
    </message>
    <message>
        <source>Updated from %1 to %2.
Start the program again to use the new engine: until then a find may fail where it needs a part of the old engine that is not loaded yet.</source>
        <translation>Von %1 auf %2 aktualisiert.
Starten Sie das Programm neu, um die neue Engine zu verwenden: Bis dahin kann eine Suche fehlschlagen, wenn sie einen noch nicht geladenen Teil der alten Engine braucht.</translation>
    </message>
</context>
<context>
    <name>JobOptionFields</name>
    <message>
        <source>a cookies.txt file (none when empty)</source>
        <translation>eine cookies.txt-Datei (keine, wenn leer)</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keiner</translation>
    </message>
    <message>
        <source>name or folder; the default when empty</source>
        <translation>Name oder Ordner; Standard, wenn leer</translation>
    </message>
    <message>
        <source>bytes a second: 500K, 1.5M (none when empty)</source>
        <translation>Bytes pro Sekunde: 500K, 1.5M (keine, wenn leer)</translation>
    </message>
    <message>
        <source>Cookies file</source>
        <translation>Cookie-Datei</translation>
    </message>
    <message>
        <source>Browser profile folder</source>
        <translation>Ordner des Browserprofils</translation>
    </message>
    <message>
        <source>The cookies file is not a readable file: %1.</source>
        <translation>Die Cookie-Datei ist keine lesbare Datei: %1.</translation>
    </message>
    <message>
        <source>The cookie profile %1 needs its browser: choose one under Cookies from browser.</source>
        <translation>Das Cookie-Profil %1 braucht seinen Browser: Wählen Sie einen unter „Cookies aus dem Browser“.</translation>
    </message>
    <message>
        <source>The cookie profile is not a folder: %1.</source>
        <translation>Das Cookie-Profil ist kein Ordner: %1.</translation>
    </message>
    <message>
        <source>The cookie profile is not one the library takes: %1.</source>
        <translation>Die Bibliothek nimmt dieses Cookie-Profil nicht an: %1.</translation>
    </message>
    <message>
        <source>The download speed limit %1 is not a rate such as 500K, 1.5M or 800000.</source>
        <translation>Die Geschwindigkeitsgrenze %1 ist keine Rate wie 500K, 1.5M oder 800000.</translation>
    </message>
    <message>
        <source>Download &amp;speed limit:</source>
        <translation>&amp;Geschwindigkeitsgrenze:</translation>
    </message>
    <message>
        <source>The most each download may take, in bytes a second: 800000, 500K, 1.5M; no limit when empty</source>
        <translation>Die höchste Geschwindigkeit je Download, in Bytes pro Sekunde: 800000, 500K, 1.5M; unbegrenzt, wenn leer</translation>
    </message>
    <message>
        <source>Coo&amp;kies file:</source>
        <translation>Coo&amp;kie-Datei:</translation>
    </message>
    <message>
        <source>A cookies.txt file (Netscape format) whose cookies go with every request, for a site that needs a login</source>
        <translation>Eine cookies.txt-Datei (Netscape-Format), deren Cookies bei jeder Anfrage mitgesendet werden, für eine Seite mit Anmeldung</translation>
    </message>
    <message>
        <source>Cookies from &amp;browser:</source>
        <translation>Cookies aus dem &amp;Browser:</translation>
    </message>
    <message>
        <source>Takes the cookies of a browser on this computer, where you are logged in to the site</source>
        <translation>Übernimmt die Cookies eines Browsers auf diesem Computer, in dem Sie bei der Seite angemeldet sind</translation>
    </message>
    <message>
        <source>Browser &amp;profile:</source>
        <translation>Browser&amp;profil:</translation>
    </message>
    <message>
        <source>The browser&apos;s profile, by name or folder; the browser&apos;s default profile when empty</source>
        <translation>Das Profil des Browsers, als Name oder Ordner; das Standardprofil des Browsers, wenn leer</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>No video found at %1</source>
        <translation>Kein Video unter %1 gefunden</translation>
    </message>
    <message>
        <source>Downloaded %1</source>
        <translation>%1 heruntergeladen</translation>
    </message>
    <message>
        <source>subtitles: %1</source>
        <translation>Untertitel: %1</translation>
    </message>
    <message>
        <source>Reelsift</source>
        <translation>Reelsift</translation>
    </message>
    <message>
        <source>Downloads</source>
        <translation>Downloads</translation>
    </message>
    <message>
        <source>Paste or drop a video page&apos;s address</source>
        <translation>Adresse einer Videoseite einfügen oder hierher ziehen</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Alle auswählen</translation>
    </message>
    <message>
        <source>Choose...</source>
        <translation>Auswählen …</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Herunterladen</translation>
    </message>
    <message>
        <source>File name:</source>
        <translation>Dateiname:</translation>
    </message>
    <message>
        <source>Folder:</source>
        <translation>Ordner:</translation>
    </message>
    <message>
        <source>Finding videos at %1 ...</source>
        <translation>Videos unter %1 werden gesucht …</translation>
    </message>
    <message>
        <source>duration unknown</source>
        <translation>Dauer unbekannt</translation>
    </message>
    <message numerus="yes">
        <source>%n video(s) found</source>
        <translation>
            <numerusform>%n Video gefunden</numerusform>
            <numerusform>%n Videos gefunden</numerusform>
        </translation>
    </message>
    <message>
        <source>each video under its own title</source>
        <translation>jedes Video unter seinem eigenen Titel</translation>
    </message>
    <message>
        <source>Download folder</source>
        <translation>Download-Ordner</translation>
    </message>
    <message>
        <source>Cannot create the folder %1</source>
        <translation>Der Ordner %1 kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>Select one rendition, or a video-only and an audio-only one to merge</source>
        <translation>Wählen Sie eine Fassung, oder eine nur mit Bild und eine nur mit Ton zum Zusammenführen</translation>
    </message>
    <message>
        <source>Nothing to download at %1: %2</source>
        <translation>Bei %1 gibt es nichts herunterzuladen: %2</translation>
    </message>
    <message numerus="yes">
        <source>%n download(s) added</source>
        <translation>
            <numerusform>%n Download hinzugefügt</numerusform>
            <numerusform>%n Downloads hinzugefügt</numerusform>
        </translation>
    </message>
    <message>
        <source>%1; nothing to download in: %2</source>
        <translation>%1; nichts herunterzuladen in: %2</translation>
    </message>
    <message>
        <source>A list is being found already: %1 of %2 addresses done</source>
        <translation>Es wird bereits eine Liste durchsucht: %1 von %2 Adressen erledigt</translation>
    </message>
    <message>
        <source>The videos at each address are downloaded at the quality &quot;%1&quot; into %2, each under its own title.</source>
        <translation>Die Videos jeder Adresse werden in der Qualität „%1“ nach %2 heruntergeladen, jedes unter seinem eigenen Titel.</translation>
    </message>
    <message numerus="yes">
        <source>Finding the videos at %n address(es) of the list ...</source>
        <translation>
            <numerusform>Die Videos unter %n Adresse der Liste werden gesucht …</numerusform>
            <numerusform>Die Videos unter %n Adressen der Liste werden gesucht …</numerusform>
        </translation>
    </message>
    <message>
        <source>nothing to download in %1</source>
        <translation>nichts herunterzuladen in %1</translation>
    </message>
    <message numerus="yes">
        <source>List: %1 of %2 addresses found, %n download(s) added</source>
        <translation>
            <numerusform>Liste: %1 von %2 Adressen gefunden, %n Download hinzugefügt</numerusform>
            <numerusform>Liste: %1 von %2 Adressen gefunden, %n Downloads hinzugefügt</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>List: %n download(s) added</source>
        <translation>
            <numerusform>Liste: %n Download hinzugefügt</numerusform>
            <numerusform>Liste: %n Downloads hinzugefügt</numerusform>
        </translation>
    </message>
    <message>
        <source>; stopped after %1 of %2 addresses</source>
        <translation>; nach %1 von %2 Adressen angehalten</translation>
    </message>
    <message>
        <source>Download a list</source>
        <translation>Eine Liste herunterladen</translation>
    </message>
    <message numerus="yes">
        <source>%n of the list could not be downloaded:</source>
        <translation>
            <numerusform>%n Eintrag der Liste konnte nicht heruntergeladen werden:</numerusform>
            <numerusform>%n Einträge der Liste konnten nicht heruntergeladen werden:</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 (packed: yt-dlp %2); Engine... in the menu updates it</source>
        <translation>%1 (mitgeliefert: yt-dlp %2); „Engine …“ im Menü aktualisiert sie</translation>
    </message>
    <message>
        <source>Download of %1 failed: %2</source>
        <translation>Download von %1 fehlgeschlagen: %2</translation>
    </message>
    <message>
        <source>The library file %1 has changed since the program started: start the program again before the next find or download</source>
        <translation>Die Bibliotheksdatei %1 hat sich seit dem Programmstart geändert: Starten Sie das Programm vor der nächsten Suche oder dem nächsten Download neu</translation>
    </message>
    <message>
        <source>Downloads are running</source>
        <translation>Downloads laufen</translation>
    </message>
    <message>
        <source>Stop the running downloads and quit? They can be resumed later.</source>
        <translation>Laufende Downloads anhalten und beenden? Sie können später fortgesetzt werden.</translation>
    </message>
    <message>
        <source>Quality:</source>
        <translation>Qualität:</translation>
    </message>
    <message>
        <source>Subtitles:</source>
        <translation>Untertitel:</translation>
    </message>
    <message>
        <source>The ticked languages are saved beside the file as NAME.LANGUAGE.EXT</source>
        <translation>Die angekreuzten Sprachen werden neben der Datei als NAME.SPRACHE.ENDUNG gespeichert</translation>
    </message>
    <message>
        <source>Put into the file</source>
        <translation>In die Datei einbetten</translation>
    </message>
    <message>
        <source>The ticked subtitles go into MP4, MKV and WebM files as well</source>
        <translation>Die angekreuzten Untertitel werden zusätzlich in MP4-, MKV- und WebM-Dateien eingebettet</translation>
    </message>
    <message>
        <source>Title and cover into the file</source>
        <translation>Titel und Cover in die Datei</translation>
    </message>
    <message>
        <source>Writes the title, the uploader and the thumbnail as cover where the file&apos;s container holds them; audio files always get their title and artist</source>
        <translation>Schreibt Titel, Uploader und Vorschaubild als Cover, wo das Containerformat der Datei sie aufnehmen kann; Audiodateien erhalten immer Titel und Interpret</translation>
    </message>
    <message>
        <source>Each video gets the ticked languages it has, beside it as NAME.LANGUAGE.EXT</source>
        <translation>Jedes Video erhält die angekreuzten Sprachen, die es hat, daneben als NAME.SPRACHE.ENDUNG</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>Download a &amp;list...</source>
        <translation>&amp;Liste herunterladen …</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Settings...</source>
        <translation>&amp;Einstellungen …</translation>
    </message>
    <message>
        <source>&amp;Engine...</source>
        <translation>E&amp;ngine …</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;About Reelsift</source>
        <translation>Ü&amp;ber Reelsift</translation>
    </message>
    <message>
        <source>About Reelsift</source>
        <translation>Über Reelsift</translation>
    </message>
    <message>
        <source>Stopping the downloads ...</source>
        <translation>Die Downloads werden angehalten …</translation>
    </message>
    <message>
        <source>Renditions of the selected video</source>
        <translation>Fassungen des ausgewählten Videos</translation>
    </message>
    <message>
        <source>The downloads are not kept for the next start: %1</source>
        <translation>Die Downloads werden nicht für den nächsten Start gespeichert: %1</translation>
    </message>
    <message>
        <source>File name</source>
        <translation>Dateiname</translation>
    </message>
    <message>
        <source>Choose the download folder</source>
        <translation>Download-Ordner auswählen</translation>
    </message>
    <message>
        <source>%1 in all</source>
        <translation>%1 insgesamt</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>Qualität</translation>
    </message>
    <message>
        <source>Subtitle languages</source>
        <translation>Untertitelsprachen</translation>
    </message>
    <message>
        <source>Address of a video page</source>
        <translation>Adresse einer Videoseite</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Finding</source>
        <translation>Suche läuft</translation>
    </message>
    <message>
        <source>Find the address on the clipboard: %1</source>
        <translation>Adresse aus der Zwischenablage suchen: %1</translation>
    </message>
    <message>
        <source>Videos found</source>
        <translation>Gefundene Videos</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>Shows every rendition of the selected video to choose from</source>
        <translation>Zeigt alle Fassungen des ausgewählten Videos zur Auswahl</translation>
    </message>
    <message>
        <source>The find was cancelled</source>
        <translation>Die Suche wurde abgebrochen</translation>
    </message>
</context>
<context>
    <name>PageAddress</name>
    <message>
        <source>&quot;%1&quot; is not a web address: give one address, such as https://example.com/video</source>
        <translation>„%1“ ist keine Webadresse: Geben Sie eine Adresse an, etwa https://example.com/video</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a web address: it must start with http:// or https:// and name a site</source>
        <translation>„%1“ ist keine Webadresse: Sie muss mit http:// oder https:// beginnen und eine Website nennen</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>video and audio</source>
        <translation>Bild und Ton</translation>
    </message>
    <message>
        <source>video only</source>
        <translation>nur Bild</translation>
    </message>
    <message>
        <source>audio only</source>
        <translation>nur Ton</translation>
    </message>
    <message>
        <source>Container</source>
        <translation>Container</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>Art</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>audio</source>
        <translation>Ton</translation>
    </message>
    <message>
        <source>not given</source>
        <translation>keine Angabe</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>Qualität</translation>
    </message>
    <message>
        <source>Frame</source>
        <translation>Auflösung</translation>
    </message>
</context>
<context>
    <name>QualityPreset</name>
    <message>
        <source>Best</source>
        <translation>Beste</translation>
    </message>
    <message>
        <source>Audio (as it is)</source>
        <translation>Audio (unverändert)</translation>
    </message>
    <message>
        <source>Audio (MP3)</source>
        <translation>Audio (MP3)</translation>
    </message>
    <message>
        <source>Audio (M4A)</source>
        <translation>Audio (M4A)</translation>
    </message>
    <message>
        <source>Audio (Opus)</source>
        <translation>Audio (Opus)</translation>
    </message>
    <message>
        <source>Rendition in Details</source>
        <translation>Fassung aus „Details“</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>host:port (none when empty)</source>
        <translation>Host:Port (keiner, wenn leer)</translation>
    </message>
    <message>
        <source>Fields: {title}, {id}, {entry}, {playlist}, {height}, {ext}, {date}; the name of the one video selected can still be edited before Download</source>
        <translation>Felder: {title}, {id}, {entry}, {playlist}, {height}, {ext}, {date}; der Name eines einzeln ausgewählten Videos kann vor „Herunterladen“ noch geändert werden</translation>
    </message>
    <message>
        <source> kbit/s</source>
        <translation> kbit/s</translation>
    </message>
    <message>
        <source>For MP3, M4A and Opus files made of another codec; audio already in the format is copied as it is</source>
        <translation>Für MP3-, M4A- und Opus-Dateien aus einem anderen Codec; Ton, der schon in diesem Format vorliegt, wird unverändert kopiert</translation>
    </message>
    <message>
        <source>Check for engine updates at start (at most once a day)</source>
        <translation>Beim Start nach Engine-Aktualisierungen suchen (höchstens einmal am Tag)</translation>
    </message>
    <message>
        <source>The proxy %1.</source>
        <translation>Der Proxy %1.</translation>
    </message>
    <message>
        <source>The JavaScript runtime %1.</source>
        <translation>Die JavaScript-Laufzeit %1.</translation>
    </message>
    <message>
        <source>The file-name template %1.</source>
        <translation>Die Dateinamenvorlage %1.</translation>
    </message>
    <message>
        <source>Settings pages</source>
        <translation>Einstellungsseiten</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>Netzwerk</translation>
    </message>
    <message>
        <source>Engine</source>
        <translation>Engine</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Appearance</source>
        <translation>Erscheinungsbild</translation>
    </message>
    <message>
        <source>The %1 is a file, not a folder: %2.</source>
        <translation>Der %1 ist eine Datei, kein Ordner: %2.</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>Hell</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Dunkel</translation>
    </message>
    <message>
        <source>System</source>
        <translation>System</translation>
    </message>
    <message>
        <source>&amp;Download folder:</source>
        <translation>&amp;Download-Ordner:</translation>
    </message>
    <message>
        <source>Where downloads go; the window&apos;s Folder field shows and changes the same folder. It is made when the first download needs it.</source>
        <translation>Wohin die Downloads gespeichert werden; das Feld „Ordner“ im Fenster zeigt und ändert denselben Ordner. Er wird angelegt, sobald der erste Download ihn braucht.</translation>
    </message>
    <message>
        <source>Download folder</source>
        <translation>Download-Ordner</translation>
    </message>
    <message>
        <source>File-name &amp;template:</source>
        <translation>Dateinamen&amp;vorlage:</translation>
    </message>
    <message>
        <source>Downloads at &amp;once:</source>
        <translation>&amp;Gleichzeitige Downloads:</translation>
    </message>
    <message>
        <source>How many downloads run at the same time, %1 to %2; the others wait in the list</source>
        <translation>Wie viele Downloads gleichzeitig laufen, %1 bis %2; die übrigen warten in der Liste</translation>
    </message>
    <message>
        <source>&amp;Audio bit rate:</source>
        <translation>&amp;Audio-Bitrate:</translation>
    </message>
    <message>
        <source>download folder</source>
        <translation>Download-Ordner</translation>
    </message>
    <message>
        <source>Downloads at once</source>
        <translation>Die Anzahl gleichzeitiger Downloads</translation>
    </message>
    <message>
        <source>The audio bit rate</source>
        <translation>Die Audio-Bitrate</translation>
    </message>
    <message>
        <source>HTTP pro&amp;xy:</source>
        <translation>HTTP-Pro&amp;xy:</translation>
    </message>
    <message>
        <source>An HTTP proxy for every find and download, host:port or http://host:port; none when empty</source>
        <translation>Ein HTTP-Proxy für jede Suche und jeden Download, Host:Port oder http://Host:Port; keiner, wenn leer</translation>
    </message>
    <message>
        <source>Packed engine</source>
        <translation>Mitgelieferte Engine</translation>
    </message>
    <message>
        <source>Asks Debian&apos;s archive for a newer yt-dlp when the program starts and tells of one in the status bar; nothing is installed unasked</source>
        <translation>Fragt beim Programmstart im Debian-Archiv nach einem neueren yt-dlp und meldet es in der Statusleiste; ohne Nachfrage wird nichts installiert</translation>
    </message>
    <message>
        <source>Programs the engine runs</source>
        <translation>Von der Engine verwendete Programme</translation>
    </message>
    <message>
        <source>PATH or RUNTIME:PATH (empty: the engine&apos;s choice)</source>
        <translation>PFAD oder LAUFZEIT:PFAD (leer: Standard)</translation>
    </message>
    <message>
        <source>&amp;JavaScript runtime:</source>
        <translation>&amp;JavaScript-Laufzeit:</translation>
    </message>
    <message>
        <source>The program that runs a site&apos;s JavaScript for the engine: deno, node, bun or quickjs, as a path or RUNTIME:PATH; the engine&apos;s own choice when empty</source>
        <translation>Das Programm, das für die Engine das JavaScript einer Seite ausführt: deno, node, bun oder quickjs, als Pfad oder LAUFZEIT:PFAD; die Engine wählt selbst, wenn leer</translation>
    </message>
    <message>
        <source>JavaScript runtime</source>
        <translation>JavaScript-Laufzeit</translation>
    </message>
    <message>
        <source>&amp;ffmpeg program:</source>
        <translation>&amp;ffmpeg-Programm:</translation>
    </message>
    <message>
        <source>The program that merges a video and an audio rendition into one file and converts audio</source>
        <translation>Das Programm, das eine Bild- und eine Tonfassung zu einer Datei zusammenführt und Ton umwandelt</translation>
    </message>
    <message>
        <source>ffmpeg program</source>
        <translation>ffmpeg-Programm</translation>
    </message>
    <message>
        <source>&amp;Thumbnails folder:</source>
        <translation>Ordner für &amp;Vorschaubilder:</translation>
    </message>
    <message>
        <source>Where the pictures of the videos found are kept; the default when empty</source>
        <translation>Wo die Vorschaubilder der gefundenen Videos gespeichert werden; Standard, wenn leer</translation>
    </message>
    <message>
        <source>Thumbnails folder</source>
        <translation>Ordner für Vorschaubilder</translation>
    </message>
    <message>
        <source>&amp;Log folder:</source>
        <translation>&amp;Protokollordner:</translation>
    </message>
    <message>
        <source>Where the library and the engine write their log; the default when empty</source>
        <translation>Wohin Bibliothek und Engine ihr Protokoll schreiben; Standard, wenn leer</translation>
    </message>
    <message>
        <source>Log folder</source>
        <translation>Protokollordner</translation>
    </message>
    <message>
        <source>A new log folder is used from the program&apos;s next start.</source>
        <translation>Ein neuer Protokollordner wird ab dem nächsten Programmstart verwendet.</translation>
    </message>
    <message>
        <source>thumbnails folder</source>
        <translation>Ordner für Vorschaubilder</translation>
    </message>
    <message>
        <source>log folder</source>
        <translation>Protokollordner</translation>
    </message>
    <message>
        <source>T&amp;heme:</source>
        <translation>&amp;Design:</translation>
    </message>
    <message>
        <source>System follows the desktop&apos;s style and colours; Light and Dark use the Fusion style with colours of their own</source>
        <translation>„System“ folgt Stil und Farben der Arbeitsumgebung; „Hell“ und „Dunkel“ verwenden den Fusion-Stil mit eigenen Farben</translation>
    </message>
    <message>
        <source>The theme changes as soon as the settings are taken with OK.</source>
        <translation>Das Design wechselt, sobald die Einstellungen mit OK übernommen werden.</translation>
    </message>
</context>
<context>
    <name>SettingsRows</name>
    <message>
        <source>Browse...</source>
        <translation>Durchsuchen...</translation>
    </message>
    <message>
        <source>%1: Browse</source>
        <translation>%1: Durchsuchen</translation>
    </message>
    <message>
        <source>%1: choose in a file dialog</source>
        <translation>%1: in einem Dateidialog wählen</translation>
    </message>
</context>
<context>
    <name>StrictSpinBox</name>
    <message>
        <source>%1 takes a whole number from %2 to %3, not %4.</source>
        <translation>%1 muss eine ganze Zahl von %2 bis %3 sein, nicht %4.</translation>
    </message>
</context>
<context>
    <name>aboutText</name>
    <message>
        <source>Reelsift %1</source>
        <translation>Reelsift %1</translation>
    </message>
    <message>
        <source>Finds the videos of a web page and downloads them.</source>
        <translation>Findet die Videos einer Webseite und lädt sie herunter.</translation>
    </message>
    <message>
        <source>Qt %1 (built with %2)</source>
        <translation>Qt %1 (erstellt mit %2)</translation>
    </message>
    <message>
        <source>Engine: %1</source>
        <translation>Engine: %1</translation>
    </message>
    <message>
        <source>Python %1, embedded in the library</source>
        <translation>Python %1, in die Bibliothek eingebettet</translation>
    </message>
    <message>
        <source>Library: %1</source>
        <translation>Bibliothek: %1</translation>
    </message>
</context>
<context>
    <name>loginHint</name>
    <message>
        <source>the site may need a login: give its cookies (a cookies file or a browser&apos;s) in Settings</source>
        <translation>die Seite verlangt womöglich eine Anmeldung: Geben Sie ihre Cookies (eine Cookie-Datei oder die eines Browsers) in den Einstellungen an</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Finds the videos of a web page and downloads them.</source>
        <translation>Findet die Videos einer Webseite und lädt sie herunter.</translation>
    </message>
    <message>
        <source>A page to find at start</source>
        <translation>Eine Seite, deren Videos beim Start gesucht werden</translation>
    </message>
    <message>
        <source>Reelsift is running already: its window took over</source>
        <translation>Reelsift läuft bereits: sein Fenster hat übernommen</translation>
    </message>
    <message>
        <source>Reelsift is running already but does not answer</source>
        <translation>Reelsift läuft bereits, antwortet aber nicht</translation>
    </message>
</context>
<context>
    <name>openFolderOf</name>
    <message>
        <source>No file manager was found to open %1</source>
        <translation>Es wurde kein Dateimanager gefunden, um %1 zu öffnen</translation>
    </message>
</context>
</TS>
