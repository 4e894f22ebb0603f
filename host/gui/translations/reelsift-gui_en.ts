<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>MainWindow</name>
    <message numerus="yes">
        <source>%n video(s) found</source>
        <translation>
            <numerusform>%n video found</numerusform>
            <numerusform>%n videos found</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n download(s) added</source>
        <translation>
            <numerusform>%n download added</numerusform>
            <numerusform>%n downloads added</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Finding the videos at %n address(es) of the list ...</source>
        <translation>
            <numerusform>Finding the videos at %n address of the list ...</numerusform>
            <numerusform>Finding the videos at %n addresses of the list ...</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>List: %1 of %2 addresses found, %n download(s) added</source>
        <translation>
            <numerusform>List: %1 of %2 addresses found, %n download added</numerusform>
            <numerusform>List: %1 of %2 addresses found, %n downloads added</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>List: %n download(s) added</source>
        <translation>
            <numerusform>List: %n download added</numerusform>
            <numerusform>List: %n downloads added</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n of the list could not be downloaded:</source>
        <translation>
            <numerusform>%n of the list could not be downloaded:</numerusform>
            <numerusform>%n of the list could not be downloaded:</numerusform>
        </translation>
    </message>
</context>
</TS>
