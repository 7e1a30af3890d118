<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>FieldCheckDialog</name>
    <message>
        <source>Check with Field Solver</source>
        <translation>Mit Feldlöser prüfen</translation>
    </message>
    <message>
        <source>The field solver cannot check this line:</source>
        <translation>Der Feldlöser kann diese Leitung nicht prüfen:</translation>
    </message>
    <message>
        <source>field solution</source>
        <translation>Feldlösung</translation>
    </message>
    <message>
        <source>closed form</source>
        <translation>Näherungsformel</translation>
    </message>
    <message>
        <source>difference</source>
        <translation>Abweichung</translation>
    </message>
    <message>
        <source>Quasi-static boundary element solution with %1 elements; the closed form is taken without dispersion.</source>
        <translation>Quasistatische Randelementlösung mit %1 Elementen; die Näherungsformel wird ohne Dispersion genommen.</translation>
    </message>
    <message>
        <source>The field reaches the border of the solved domain; the check may be inaccurate.</source>
        <translation>Das Feld reicht bis an den Rand des gelösten Gebiets; die Prüfung kann ungenau sein.</translation>
    </message>
    <message>
        <source>Open as Arbitrary Cross Section</source>
        <translation>Als beliebigen Querschnitt öffnen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Losses at the line&apos;s frequency: conductor loss (%1&lt;sub&gt;c&lt;/sub&gt;, with the roughness factor) from the current of the field solution, dielectric loss (%1&lt;sub&gt;d&lt;/sub&gt;) from its dielectric filling.</source>
        <translation>Verluste bei der Frequenz der Leitung: Leiterverluste (%1&lt;sub&gt;c&lt;/sub&gt;, mit dem Rauheitsfaktor) aus dem Strom der Feldlösung, dielektrische Verluste (%1&lt;sub&gt;d&lt;/sub&gt;) aus ihrer dielektrischen Füllung.</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source> Transmission Line Calculator </source>
        <translation> Leitungsrechner </translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>*** Line models and their validity ******************************
Microstrip: Hammerstad and Jensen (1980) with their thickness
  correction, dispersion of Kirschning and Jansen (1982);
  0.1 &lt;= W/H &lt;= 100, 1 &lt;= er &lt;= 20, H/lambda0 &lt;= 0.13.
Coupled microstrip: Kirschning and Jansen (1984);
  0.1 &lt;= W/H &lt;= 10, 0.1 &lt;= S/H &lt;= 10, 1 &lt;= er &lt;= 18.
Stripline, coupled stripline: Cohn&apos;s closed forms for thick
  strips, losses by Wheeler&apos;s incremental-inductance rule;
  TEM, valid up to the single-mode limit shown.
Coplanar waveguide (with backside): conformal mapping (Wen 1969,
  Ghione and Naldi 1984), dispersion of Frankel et al. (1991),
  empirical thickness correction; up to the single-mode limit.
Coupled coplanar waveguide: conformal mapping of the even and odd
  mode, empirical thickness corrections, no dispersion.
Slotline: curve fits of Janaswamy and Schaubert (1986) for
  2.22 &lt;= er &lt;= 9.8 and of Garg and Gupta (1976) above er 9.8.
Coaxial cable: exact TEM formulas, below the TE11 cut-off.
Twisted pair: Lefferson (1971), twist angle in the permittivity.
Rectangular waveguide: exact TE10 mode, between its cut-off and
  the next mode (the single-mode range shown).
Arbitrary cross section: quasi-static boundary elements.
&quot;Check with Field Solver&quot; compares a closed form with the field solution.</source>
        <translation>*** Leitungsmodelle und ihr Gültigkeitsbereich ******************
Mikrostreifenleitung: Hammerstad und Jensen (1980) mit ihrer
  Dickenkorrektur, Dispersion nach Kirschning und Jansen (1982);
  0.1 &lt;= W/H &lt;= 100, 1 &lt;= er &lt;= 20, H/lambda0 &lt;= 0.13.
Gekoppelte Mikrostreifenleitung: Kirschning und Jansen (1984);
  0.1 &lt;= W/H &lt;= 10, 0.1 &lt;= S/H &lt;= 10, 1 &lt;= er &lt;= 18.
Streifenleitung, gekoppelte Streifenleitung: Cohns geschlossene
  Formeln für dicke Streifen, Verluste nach Wheelers Regel der
  inkrementellen Induktivität; TEM, gültig bis zur angezeigten
  Einmodengrenze.
Koplanarleitung (mit Rückseitenmetall): konforme Abbildung (Wen 1969,
  Ghione und Naldi 1984), Dispersion nach Frankel u. a. (1991),
  empirische Dickenkorrektur; bis zur Einmodengrenze.
Gekoppelte Koplanarleitung: konforme Abbildung der geraden und
  ungeraden Mode, empirische Dickenkorrekturen, keine Dispersion.
Schlitzleitung: Näherungsformeln von Janaswamy und Schaubert (1986)
  für 2.22 &lt;= er &lt;= 9.8 und von Garg und Gupta (1976) über er 9.8.
Koaxialkabel: exakte TEM-Formeln, unterhalb der TE11-Grenzfrequenz.
Verdrillte Zweidrahtleitung: Lefferson (1971), Verdrillwinkel in der Permittivität.
Rechteckhohlleiter: exakte TE10-Mode, zwischen ihrer Grenzfrequenz
  und der nächsten Mode (der angezeigte Einmodenbereich).
Beliebiger Querschnitt: quasistatische Randelemente.
&quot;Mit Feldlöser prüfen&quot; vergleicht eine geschlossene Formel mit der Feldlösung.</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>Copy &amp;All Values</source>
        <translation>&amp;Alle Werte kopieren</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>About...</source>
        <translation>Über...</translation>
    </message>
    <message>
        <source>About Qt...</source>
        <translation>Über Qt...</translation>
    </message>
    <message>
        <source>Choice</source>
        <translation>Auswahl</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation>Eigenschaften</translation>
    </message>
    <message>
        <source>Resistivity</source>
        <translation>Spez. Widerstand</translation>
    </message>
    <message>
        <source>Conductor </source>
        <translation>Leiter </translation>
    </message>
    <message>
        <source>Relative Permittivity of Substrate</source>
        <translation>Relative Permittivität des Substrats</translation>
    </message>
    <message>
        <source>Dielectric Loss Tangent</source>
        <translation>Dielektrischer Verlustfaktor</translation>
    </message>
    <message>
        <source>Resistivity of Conductor in %1m</source>
        <translation>Spezifischer Widerstand des Leiters in %1m</translation>
    </message>
    <message>
        <source>Relative Permeability of Conductor</source>
        <translation>Relative Permeabilität des Leiters</translation>
    </message>
    <message>
        <source>Roughness</source>
        <translation>Rauheit</translation>
    </message>
    <message>
        <source>RMS Roughness of Conductor</source>
        <translation>RMS-Rauheit der Leiteroberfläche</translation>
    </message>
    <message>
        <source>Definition</source>
        <translation>Definition</translation>
    </message>
    <message>
        <source>Examples: </source>
        <translation>Beispiele: </translation>
    </message>
    <message>
        <source>% Press F1 key for a description of the syntax.</source>
        <translation>% Die Taste F1 zeigt eine Beschreibung der Syntax.</translation>
    </message>
    <message>
        <source>Paint</source>
        <translation>Zeichnen</translation>
    </message>
    <message>
        <source>Calculate</source>
        <translation>Berechnen</translation>
    </message>
    <message>
        <source>Parameters</source>
        <translation>Parameter</translation>
    </message>
    <message>
        <source>Frequency</source>
        <translation>Frequenz</translation>
    </message>
    <message>
        <source>Dimensions</source>
        <translation>Abmessungen</translation>
    </message>
    <message>
        <source>L</source>
        <translation>L</translation>
    </message>
    <message>
        <source>Transmission Line Length</source>
        <translation>Leitungslänge</translation>
    </message>
    <message>
        <source>RF Properties</source>
        <translation>HF-Eigenschaften</translation>
    </message>
    <message>
        <source>Results</source>
        <translation>Ergebnisse</translation>
    </message>
    <message>
        <source>Skin Depth: </source>
        <translation>Skintiefe: </translation>
    </message>
    <message>
        <source>Copy Component to Clipboard</source>
        <translation>Bauteil in die Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>Copy to Clipboard inclusive Circuit</source>
        <translation>Mit Schaltung in die Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>Copyright (C) 2026 by the Veltram team</source>
        <translation>Copyright (C) 2026 vom Veltram-Team</translation>
    </message>
    <message>
        <source>This is free software; see the source for copying conditions. There is NO warranty; not even for MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.</source>
        <translation>Dies ist freie Software; die Bedingungen zur Vervielfältigung stehen im Quelltext. Es gibt KEINE Garantie, nicht einmal für die MARKTGÄNGIGKEIT oder die EIGNUNG FÜR EINEN BESTIMMTEN ZWECK.</translation>
    </message>
    <message>
        <source>About Qt</source>
        <translation>Über Qt</translation>
    </message>
    <message>
        <source>This application is an analysis and synthesis tool for
calculating the electrical and physical properties of
RF transmission lines.

Choose the wanted transmission line type from the
list on the left-hand side. Change the parameters in
the edit fields. The result is immediately calculated
and displayed. The meaning of the parameters can be seen
in the symbolic picture of the chosen transmission line.
Furthermore every parameter is explained in a tooltip
that will be displayed as soon as the cursor stays for
some time above the name in front of the edit fields.

Use the buttons in the lower right-hand side to put the
transmission line into the clipboard. Afterwards it can
be easily pasted into a schematic.

A symbolic picture of the chosen transmission line is
displayed in the middle of the window.
Conducting material is orange,
insulating material (e.g. the substrate) is gray.</source>
        <translation>Dieses Programm ist ein Analyse- und Synthesewerkzeug zur
Berechnung der elektrischen und geometrischen Eigenschaften
von HF-Leitungen.

Wählen Sie den gewünschten Leitungstyp in der Liste auf
der linken Seite. Ändern Sie die Parameter in den
Eingabefeldern. Das Ergebnis wird sofort berechnet
und angezeigt. Die Bedeutung der Parameter zeigt das
symbolische Bild des gewählten Leitungstyps.
Außerdem erklärt ein Tooltip jeden Parameter; er erscheint,
sobald der Mauszeiger einige Zeit über dem Namen vor
dem Eingabefeld verweilt.

Mit den Schaltflächen unten rechts kommt die Leitung in die
Zwischenablage. Danach kann sie einfach in einen
Schaltplan eingefügt werden.

Ein symbolisches Bild des gewählten Leitungstyps wird
in der Mitte des Fensters angezeigt.
Leitendes Material ist orange,
isolierendes Material (z. B. das Substrat) ist grau.</translation>
    </message>
    <message>
        <source>*** Arbitrary Cross Section ******************************
The last item in the list is a user-defined transmission line.
I.e. it uses the boundary element method (BEM) to calculate
the quasi-static parameters from the cross-section of the line.
The domain must be large enough that the field at its borders
is negligible. (Otherwise a warning is displayed.)
The user enters the geometry of the cross section in the text
field and shows it with the &apos;Paint&apos; button. With the mouse wheel
and the mouse button, the picture can be zoomed and moved.
Each user text line contains one entry, i.e. one of the
following:

A comment starts with %.
line with length unit =&gt;  unit [m,cm,mm,µm,um,nm,inch,mil]
change of default mesh (10 and 0.005) =&gt;  mesh &lt;minNumber&gt; &lt;relSize&gt;
set roughness of metal surface =&gt;  roughness &lt;value in meters&gt;
variable definitions start with @ =&gt;  @&lt;name&gt;=&lt;value&gt;
dielectric block =&gt;  &lt;name&gt;: &lt;er&gt; &lt;tand&gt; &lt;color&gt; &lt;polygon&gt;
signal conductor =&gt;  &lt;name&gt;: signal &lt;resistivity&gt; &lt;color&gt; &lt;polygon&gt;
ground conductor =&gt;  &lt;name&gt;: gnd &lt;resistivity&gt; &lt;color&gt; &lt;polygon&gt;
&lt;polygon&gt; is a list of coordinates =&gt;  x1/y1 x2/y2 x3/y3 ...
Polygons must not overlay with each other!
Differential lines must contain two signal definitions,
one with key word &quot;posSignal&quot; and one with &quot;negSignal&quot;.</source>
        <translation>*** Beliebiger Querschnitt ******************************
Der letzte Eintrag der Liste ist eine benutzerdefinierte Leitung.
Sie berechnet die quasistatischen Parameter mit der Randelemente-
methode (BEM) aus dem Querschnitt der Leitung.
Das Gebiet muss so groß sein, dass das Feld an seinen Rändern
vernachlässigbar ist. (Andernfalls erscheint eine Warnung.)
Die Geometrie des Querschnitts wird im Textfeld eingegeben
und mit der Schaltfläche &apos;Zeichnen&apos; angezeigt. Mit dem Mausrad
und der Maustaste lässt sich das Bild zoomen und verschieben.
Jede Textzeile enthält einen Eintrag, d. h. einen der
folgenden:

Ein Kommentar beginnt mit %.
Zeile mit der Längeneinheit =&gt;  unit [m,cm,mm,µm,um,nm,inch,mil]
Standardnetz ändern (10 und 0.005) =&gt;  mesh &lt;minAnzahl&gt; &lt;relGröße&gt;
Rauheit der Metalloberfläche =&gt;  roughness &lt;Wert in Metern&gt;
Variablendefinitionen beginnen mit @ =&gt;  @&lt;Name&gt;=&lt;Wert&gt;
Dielektrischer Block =&gt;  &lt;Name&gt;: &lt;er&gt; &lt;tand&gt; &lt;Farbe&gt; &lt;Polygon&gt;
Signalleiter =&gt;  &lt;Name&gt;: signal &lt;spez. Widerstand&gt; &lt;Farbe&gt; &lt;Polygon&gt;
Masseleiter =&gt;  &lt;Name&gt;: gnd &lt;spez. Widerstand&gt; &lt;Farbe&gt; &lt;Polygon&gt;
&lt;Polygon&gt; ist eine Liste von Koordinaten =&gt;  x1/y1 x2/y2 x3/y3 ...
Polygone dürfen sich nicht überlappen!
Differenzielle Leitungen brauchen zwei Signaldefinitionen,
eine mit dem Schlüsselwort &quot;posSignal&quot; und eine mit &quot;negSignal&quot;.</translation>
    </message>
    <message>
        <source>Help...</source>
        <translation>Hilfe...</translation>
    </message>
    <message>
        <source>change</source>
        <translation>ändern</translation>
    </message>
    <message>
        <source>fix</source>
        <translation>fest</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Wait</source>
        <translation>Bitte warten</translation>
    </message>
    <message>
        <source>computing...</source>
        <translation>Berechnung läuft...</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Signal conductor too close to boundary.
Result may be inaccurate. (%1)</source>
        <translation>Signalleiter zu nahe am Rand des Gebiets.
Das Ergebnis kann ungenau sein. (%1)</translation>
    </message>
    <message>
        <source>Settings not saved</source>
        <translation>Einstellungen nicht gespeichert</translation>
    </message>
    <message>
        <source>The settings could not be saved in %1:
%2
The previous settings file is unchanged.</source>
        <translation>Die Einstellungen konnten nicht in %1 gespeichert werden:
%2
Die bisherige Einstellungsdatei ist unverändert.</translation>
    </message>
    <message>
        <source>Not a number: &quot;%1&quot;</source>
        <translation>Keine Zahl: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>not calculated</source>
        <translation>nicht berechnet</translation>
    </message>
    <message>
        <source>Computed by &quot;Calculate&quot;; this line type has no synthesis.</source>
        <translation>Von &quot;Berechnen&quot; ermittelt; dieser Leitungstyp hat keine Synthese.</translation>
    </message>
    <message>
        <source>Nothing is calculated yet: press &quot;Calculate&quot; first.</source>
        <translation>Noch nichts berechnet: bitte zuerst &quot;Berechnen&quot; drücken.</translation>
    </message>
    <message>
        <source>Check with Field Solver</source>
        <translation>Mit Feldlöser prüfen</translation>
    </message>
    <message>
        <source>Sweep and Plot...</source>
        <translation>Durchlauf und Diagramm...</translation>
    </message>
    <message>
        <source>eff(f), Z0(f)</source>
        <translation>eff(f), Z0(f)</translation>
    </message>
    <message>
        <source>Dispersion: effective permittivity and impedance over frequency</source>
        <translation>Dispersion: effektive Permittivität und Impedanz über der Frequenz</translation>
    </message>
    <message>
        <source>Field solver</source>
        <translation>Feldlöser</translation>
    </message>
    <message>
        <source>Impedance, effective permittivity and losses from the boundary element solution of the cross section instead of the closed-form model</source>
        <translation>Impedanz, effektive Permittivität und Verluste aus der Randelementlösung des Querschnitts statt aus dem geschlossenen Modell</translation>
    </message>
    <message>
        <source>The field solver cannot solve this line: %1</source>
        <translation>Der Feldlöser kann diese Leitung nicht lösen: %1</translation>
    </message>
</context>
<context>
    <name>OutputFile</name>
    <message>
        <source>no file name given</source>
        <translation>kein Dateiname angegeben</translation>
    </message>
    <message>
        <source>it is a folder</source>
        <translation>es ist ein Ordner</translation>
    </message>
</context>
<context>
    <name>PlotView</name>
    <message>
        <source>Sweep and Plot</source>
        <translation>Durchlauf und Diagramm</translation>
    </message>
    <message>
        <source>Frequency</source>
        <translation>Frequenz</translation>
    </message>
    <message>
        <source>logarithmic</source>
        <translation>logarithmisch</translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>(keine)</translation>
    </message>
    <message>
        <source>Plot</source>
        <translation>Zeichnen</translation>
    </message>
    <message>
        <source>Dispersion: </source>
        <translation>Dispersion: </translation>
    </message>
    <message>
        <source>eff(f), Z0(f)</source>
        <translation>eff(f), Z0(f)</translation>
    </message>
    <message>
        <source>Export CSV...</source>
        <translation>CSV exportieren...</translation>
    </message>
    <message>
        <source>Export PNG...</source>
        <translation>PNG exportieren...</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Sweep</source>
        <translation>Durchlauf</translation>
    </message>
    <message>
        <source>from</source>
        <translation>von</translation>
    </message>
    <message>
        <source>to</source>
        <translation>bis</translation>
    </message>
    <message>
        <source>points</source>
        <translation>Punkte</translation>
    </message>
    <message>
        <source>Left axis</source>
        <translation>Linke Achse</translation>
    </message>
    <message>
        <source>Right axis</source>
        <translation>Rechte Achse</translation>
    </message>
    <message>
        <source>Impedance [Ohm]</source>
        <translation>Impedanz [Ohm]</translation>
    </message>
    <message>
        <source>effective </source>
        <translation>effektive </translation>
    </message>
    <message>
        <source>Conductor Losses [dB/m]</source>
        <translation>Leiterverluste [dB/m]</translation>
    </message>
    <message>
        <source>Dielectric Losses [dB/m]</source>
        <translation>Dielektrische Verluste [dB/m]</translation>
    </message>
    <message>
        <source>Conductor + Dielectric Losses [dB/m]</source>
        <translation>Leiter- + dielektrische Verluste [dB/m]</translation>
    </message>
    <message>
        <source>Angle [degree]</source>
        <translation>Winkel [Grad]</translation>
    </message>
    <message>
        <source>The sweep range cannot be used (a logarithmic sweep needs two ends of the same sign, neither zero).</source>
        <translation>Der Bereich ist nicht verwendbar (ein logarithmischer Durchlauf braucht zwei Enden gleichen Vorzeichens, keines null).</translation>
    </message>
    <message>
        <source> even</source>
        <translation> gerade</translation>
    </message>
    <message>
        <source> odd</source>
        <translation> ungerade</translation>
    </message>
    <message>
        <source>Nothing plotted yet.</source>
        <translation>Noch nichts gezeichnet.</translation>
    </message>
    <message>
        <source>Cannot write %1 (%2); an old file of that name is kept.</source>
        <translation>%1 kann nicht geschrieben werden (%2); eine alte Datei dieses Namens bleibt erhalten.</translation>
    </message>
    <message>
        <source>Export CSV</source>
        <translation>CSV exportieren</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV-Dateien (*.csv)</translation>
    </message>
    <message>
        <source>Export PNG</source>
        <translation>PNG exportieren</translation>
    </message>
    <message>
        <source>PNG images (*.png)</source>
        <translation>PNG-Bilder (*.png)</translation>
    </message>
    <message>
        <source>the picture cannot be encoded</source>
        <translation>das Bild kann nicht kodiert werden</translation>
    </message>
</context>
<context>
    <name>RlgcBox</name>
    <message>
        <source>Line Constants per Metre</source>
        <translation>Leitungsbeläge pro Meter</translation>
    </message>
    <message>
        <source>even</source>
        <translation>gerade</translation>
    </message>
    <message>
        <source>odd</source>
        <translation>ungerade</translation>
    </message>
    <message>
        <source>Series resistance per metre (conductor loss)</source>
        <translation>Widerstandsbelag (Leiterverluste)</translation>
    </message>
    <message>
        <source>Series inductance per metre</source>
        <translation>Induktivitätsbelag</translation>
    </message>
    <message>
        <source>Shunt conductance per metre (dielectric loss)</source>
        <translation>Ableitungsbelag (dielektrische Verluste)</translation>
    </message>
    <message>
        <source>Shunt capacitance per metre</source>
        <translation>Kapazitätsbelag</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>The folder %1 cannot be created.</source>
        <translation>Der Ordner %1 kann nicht angelegt werden.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Arbitrary Cross Section</source>
        <translation>Beliebiger Querschnitt</translation>
    </message>
    <message>
        <source>Z_even = 2*Z_common</source>
        <translation>Z_even = 2*Z_common</translation>
    </message>
    <message>
        <source>Characteristic Impedance of Even Mode</source>
        <translation>Wellenwiderstand der Gleichtaktwelle</translation>
    </message>
    <message>
        <source>Z_odd = Z_diff / 2</source>
        <translation>Z_odd = Z_diff / 2</translation>
    </message>
    <message>
        <source>Characteristic Impedance of Odd Mode</source>
        <translation>Wellenwiderstand der Gegentaktwelle</translation>
    </message>
    <message>
        <source>Angle even</source>
        <translation>Winkel Gleichtakt</translation>
    </message>
    <message>
        <source>Electrical Length of Even Mode</source>
        <translation>Elektrische Länge der Gleichtaktwelle</translation>
    </message>
    <message>
        <source>degree</source>
        <translation>Grad</translation>
    </message>
    <message>
        <source>Angle odd</source>
        <translation>Winkel Gegentakt</translation>
    </message>
    <message>
        <source>Electrical Length of Odd Mode</source>
        <translation>Elektrische Länge der Gegentaktwelle</translation>
    </message>
    <message>
        <source>Conductor Losses even: </source>
        <translation>Leiterverluste Gleichtakt: </translation>
    </message>
    <message>
        <source>Conductor Losses odd: </source>
        <translation>Leiterverluste Gegentakt: </translation>
    </message>
    <message>
        <source>Dielectric Losses even: </source>
        <translation>Dielektrische Verluste Gleichtakt: </translation>
    </message>
    <message>
        <source>Dielectric Losses odd: </source>
        <translation>Dielektrische Verluste Gegentakt: </translation>
    </message>
    <message>
        <source>Z0</source>
        <translation>Z0</translation>
    </message>
    <message>
        <source>Characteristic Impedance</source>
        <translation>Wellenwiderstand</translation>
    </message>
    <message>
        <source>Angle</source>
        <translation>Winkel</translation>
    </message>
    <message>
        <source>Electrical Length</source>
        <translation>Elektrische Länge</translation>
    </message>
    <message>
        <source>effective </source>
        <translation>effektives </translation>
    </message>
    <message>
        <source>Conductor Losses: </source>
        <translation>Leiterverluste: </translation>
    </message>
    <message>
        <source>Dielectric Losses: </source>
        <translation>Dielektrische Verluste: </translation>
    </message>
    <message>
        <source>Capacitance: </source>
        <translation>Kapazität: </translation>
    </message>
    <message>
        <source>Inductance: </source>
        <translation>Induktivität: </translation>
    </message>
    <message>
        <source>The mesh would need more than %1 elements; increase the element size in the mesh line.</source>
        <translation>Das Netz bräuchte mehr als %1 Elemente; bitte die Elementgröße in der mesh-Zeile erhöhen.</translation>
    </message>
    <message>
        <source>The cross section has no dielectric block to mesh.</source>
        <translation>Der Querschnitt hat keinen dielektrischen Block, der vernetzt werden kann.</translation>
    </message>
    <message>
        <source>Not enough memory for the %1 boundary elements (%2 MB needed).</source>
        <translation>Nicht genug Speicher für die %1 Randelemente (%2 MB benötigt).</translation>
    </message>
    <message>
        <source>The boundary element system cannot be solved (zero pivot at element %1 of %2).
Check the definition for degenerate polygons.</source>
        <translation>Das Randelemente-Gleichungssystem ist nicht lösbar (Pivot null bei Element %1 von %2).
Bitte die Definition auf entartete Polygone prüfen.</translation>
    </message>
    <message>
        <source>The conductors carry no charge: every conductor must touch a dielectric block.</source>
        <translation>Die Leiter tragen keine Ladung: jeder Leiter muss einen dielektrischen Block berühren.</translation>
    </message>
    <message>
        <source>Unknown unit:
</source>
        <translation>Unbekannte Einheit:
</translation>
    </message>
    <message>
        <source>Syntax error in:
</source>
        <translation>Syntaxfehler in:
</translation>
    </message>
    <message>
        <source>Relative permittivity must be greater than zero, but is:
</source>
        <translation>Die relative Permittivität muss größer als null sein, ist aber:
</translation>
    </message>
    <message>
        <source>Wrong number or variable in polygon &quot;%1&quot;: %2</source>
        <translation>Falsche Zahl oder Variable im Polygon &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>Signal metal missing.</source>
        <translation>Signalleiter fehlt.</translation>
    </message>
    <message>
        <source>Ground metal missing.</source>
        <translation>Masseleiter fehlt.</translation>
    </message>
    <message>
        <source>Polygons &quot;%1&quot; and &quot;%2&quot; intersect.</source>
        <translation>Die Polygone &quot;%1&quot; und &quot;%2&quot; überschneiden sich.</translation>
    </message>
    <message>
        <source>Coaxial Cable</source>
        <translation>Koaxialkabel</translation>
    </message>
    <message>
        <source>Relative Permeability of Insulator</source>
        <translation>Relative Permeabilität des Isolators</translation>
    </message>
    <message>
        <source>Inner Diameter (conductor)</source>
        <translation>Innendurchmesser (Leiter)</translation>
    </message>
    <message>
        <source>Outer Diameter (insulator)</source>
        <translation>Außendurchmesser (Isolator)</translation>
    </message>
    <message>
        <source>Single-Mode Range: </source>
        <translation>Einmodenbereich: </translation>
    </message>
    <message>
        <source>below cut-off (f_c = %1)</source>
        <translation>unterhalb der Grenzfrequenz (f_c = %1)</translation>
    </message>
    <message>
        <source> (T = 0: thickness not modelled)</source>
        <translation> (T = 0: Dicke nicht modelliert)</translation>
    </message>
    <message>
        <source>Coplanar Waveguide with Backside</source>
        <translation>Koplanarleitung mit Rückseitenmetallisierung</translation>
    </message>
    <message>
        <source>Coplanar Waveguide</source>
        <translation>Koplanarleitung</translation>
    </message>
    <message>
        <source>Thickness of Metallisation</source>
        <translation>Dicke der Metallisierung</translation>
    </message>
    <message>
        <source>Height of Substrate</source>
        <translation>Höhe des Substrats</translation>
    </message>
    <message>
        <source>Width of Inner Conductor</source>
        <translation>Breite des Innenleiters</translation>
    </message>
    <message>
        <source>Gap between Inner Conductor and Ground Planes</source>
        <translation>Spalt zwischen Innenleiter und Masseflächen</translation>
    </message>
    <message>
        <source>Coupled Coplanar Waveguide with Backside</source>
        <translation>Gekoppelte Koplanarleitung mit Rückseitenmetallisierung</translation>
    </message>
    <message>
        <source>Coupled Coplanar Waveguide</source>
        <translation>Gekoppelte Koplanarleitung</translation>
    </message>
    <message>
        <source>Gap between Line and Ground Plane</source>
        <translation>Spalt zwischen Leitung und Massefläche</translation>
    </message>
    <message>
        <source>Spacing between the two Lines</source>
        <translation>Abstand zwischen den beiden Leitungen</translation>
    </message>
    <message>
        <source>Coupled Microstrip Line</source>
        <translation>Gekoppelte Mikrostreifenleitung</translation>
    </message>
    <message>
        <source>T</source>
        <translation>T</translation>
    </message>
    <message>
        <source>Strip Thickness</source>
        <translation>Dicke des Streifens</translation>
    </message>
    <message>
        <source>H</source>
        <translation>H</translation>
    </message>
    <message>
        <source>W</source>
        <translation>W</translation>
    </message>
    <message>
        <source>Line Width</source>
        <translation>Leiterbreite</translation>
    </message>
    <message>
        <source>S</source>
        <translation>S</translation>
    </message>
    <message>
        <source>Spacing between the Lines</source>
        <translation>Abstand zwischen den Leitungen</translation>
    </message>
    <message>
        <source>Coupled Stripline Line</source>
        <translation>Gekoppelte Streifenleitung</translation>
    </message>
    <message>
        <source>h</source>
        <translation>h</translation>
    </message>
    <message>
        <source>Distance between Strip and Top Metal</source>
        <translation>Abstand zwischen Streifen und oberer Metallisierung</translation>
    </message>
    <message>
        <source>Microstrip Line</source>
        <translation>Mikrostreifenleitung</translation>
    </message>
    <message>
        <source>Radiation Losses: </source>
        <translation>Strahlungsverluste: </translation>
    </message>
    <message>
        <source>Rectangular Waveguide</source>
        <translation>Rechteckhohlleiter</translation>
    </message>
    <message>
        <source>Width of Waveguide</source>
        <translation>Breite des Hohlleiters</translation>
    </message>
    <message>
        <source>Height of Waveguide</source>
        <translation>Höhe des Hohlleiters</translation>
    </message>
    <message>
        <source>ZF(H10) = Ey / Hx: </source>
        <translation>ZF(H10) = Ey / Hx: </translation>
    </message>
    <message>
        <source>Slotline</source>
        <translation>Schlitzleitung</translation>
    </message>
    <message>
        <source>Slot Width</source>
        <translation>Schlitzbreite</translation>
    </message>
    <message>
        <source>Type of wave: </source>
        <translation>Wellentyp: </translation>
    </message>
    <message>
        <source>quasi-TE (no TEM mode)</source>
        <translation>quasi-TE (keine TEM-Welle)</translation>
    </message>
    <message>
        <source>Stripline</source>
        <translation>Streifenleitung</translation>
    </message>
    <message>
        <source>No Schematic for unsymmetric striplines available.
Please set H = 2*h</source>
        <translation>Für unsymmetrische Streifenleitungen gibt es keinen Schaltplan.
Bitte H = 2*h setzen.</translation>
    </message>
    <message>
        <source>No Schematic for this transmission line type available.</source>
        <translation>Für diesen Leitungstyp gibt es keinen Schaltplan.</translation>
    </message>
    <message>
        <source>Twisted Pair Cable</source>
        <translation>Verdrillte Zweidrahtleitung</translation>
    </message>
    <message>
        <source>Twists</source>
        <translation>Verdrillungen</translation>
    </message>
    <message>
        <source>Number of Twists per Meter</source>
        <translation>Anzahl der Verdrillungen pro Meter</translation>
    </message>
    <message>
        <source>Relative Permittivity of Environment</source>
        <translation>Relative Permittivität der Umgebung</translation>
    </message>
    <message>
        <source>Z_even %1, Z_odd %2</source>
        <translation>Z_even %1, Z_odd %2</translation>
    </message>
    <message>
        <source>Target not reached: the nearest value found is %1; the dimensions are unchanged and give %2</source>
        <translation>Ziel nicht erreicht: der nächste gefundene Wert ist %1; die Abmessungen bleiben unverändert und ergeben %2</translation>
    </message>
    <message>
        <source>No usable geometry for this target; the dimensions are unchanged and give %1</source>
        <translation>Keine brauchbare Geometrie für dieses Ziel; die Abmessungen bleiben unverändert und ergeben %1</translation>
    </message>
    <message>
        <source>This line type has no synthesis; the impedance is a result: %1</source>
        <translation>Dieser Leitungstyp hat keine Synthese; die Impedanz ist ein Ergebnis: %1</translation>
    </message>
    <message>
        <source>The definition would need more than %1 mesh elements (at least %2 per edge of a dielectric block); use fewer edges or a smaller minimum count in the mesh line.</source>
        <translation>Die Definition bräuchte mehr als %1 Netzelemente (mindestens %2 je Kante eines Dielektrikumblocks); weniger Kanten oder eine kleinere Mindestzahl in der mesh-Zeile verwenden.</translation>
    </message>
    <message>
        <source>Wrong mesh line (a whole minimum count and a relative element size of at least zero are needed):
</source>
        <translation>Falsche mesh-Zeile (nötig sind eine ganze Mindestzahl und eine relative Elementgröße von mindestens null):
</translation>
    </message>
    <message>
        <source>Roughness must be a number of at least zero, but is:
</source>
        <translation>Die Rauheit muss eine Zahl von mindestens null sein, ist aber:
</translation>
    </message>
    <message>
        <source>Resistivity must be a number of at least zero, but is:
</source>
        <translation>Der spezifische Widerstand muss eine Zahl von mindestens null sein, ist aber:
</translation>
    </message>
    <message>
        <source>Loss tangent must be a number of at least zero, but is:
</source>
        <translation>Der Verlustwinkel muss eine Zahl von mindestens null sein, ist aber:
</translation>
    </message>
</context>
</TS>
