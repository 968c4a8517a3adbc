<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>AppFlow</name>
    <message>
        <source>作業フォルダ %1 に移れません</source>
        <translation>Cannot go to the working folder %1</translation>
    </message>
</context>
<context>
    <name>ChartText</name>
    <message>
        <source>incident</source>
        <translation>incident</translation>
    </message>
    <message>
        <source>%1 cm</source>
        <translation>%1 cm</translation>
    </message>
    <message>
        <source>spectrum file %1</source>
        <translation>spectrum file %1</translation>
    </message>
    <message>
        <source>%1 mm Al eq. + %2 mm Al + %3 mm Cu</source>
        <translation>%1 mm Al eq. + %2 mm Al + %3 mm Cu</translation>
    </message>
    <message>
        <source>%1 cm field</source>
        <translation>%1 cm field</translation>
    </message>
    <message>
        <source>Birch</source>
        <translation>Birch</translation>
    </message>
    <message>
        <source>Tucker</source>
        <translation>Tucker</translation>
    </message>
    <message>
        <source>constant potential</source>
        <translation>constant potential</translation>
    </message>
    <message>
        <source>three-phase 12-peak</source>
        <translation>three-phase 12-peak</translation>
    </message>
    <message>
        <source>single-phase</source>
        <translation>single-phase</translation>
    </message>
    <message>
        <source>water</source>
        <translation>water</translation>
    </message>
    <message>
        <source>ICRU soft tissue</source>
        <translation>ICRU soft tissue</translation>
    </message>
    <message>
        <source>%1 photons/cm²</source>
        <translation>%1 photons/cm²</translation>
    </message>
    <message>
        <source>Incident spectrum</source>
        <translation>Incident spectrum</translation>
    </message>
    <message>
        <source>Primary photon</source>
        <translation>Primary photon</translation>
    </message>
    <message>
        <source>Scattered photon</source>
        <translation>Scattered photon</translation>
    </message>
    <message>
        <source>Primary + Scatter</source>
        <translation>Primary + Scatter</translation>
    </message>
    <message>
        <source>from _sigma.csv where present, else √count</source>
        <translation>from _sigma.csv where present, else √count</translation>
    </message>
    <message>
        <source>from the engine&apos;s _sigma.csv</source>
        <translation>from the engine&apos;s _sigma.csv</translation>
    </message>
    <message>
        <source>Poisson, √count</source>
        <translation>Poisson, √count</translation>
    </message>
    <message>
        <source>Fluence per keV at the counter per incident fluence: counts / (π (0.5 cm)² × 0.5 keV × photons/cm²)</source>
        <translation>Fluence per keV at the counter per incident fluence: counts / (π (0.5 cm)² × 0.5 keV × photons/cm²)</translation>
    </message>
    <message>
        <source>Relative: each file divided by its own largest total (the count after its name)</source>
        <translation>Relative: each file divided by its own largest total (the count after its name)</translation>
    </message>
    <message>
        <source>Relative: divided by the largest incident count (the count after the name)</source>
        <translation>Relative: divided by the largest incident count (the count after the name)</translation>
    </message>
    <message>
        <source>Relative: divided by the largest total at this depth (the count after the name)</source>
        <translation>Relative: divided by the largest total at this depth (the count after the name)</translation>
    </message>
    <message>
        <source>Relative: each curve divided by the count after its name</source>
        <translation>Relative: each curve divided by the count after its name</translation>
    </message>
    <message>
        <source>shaded: ±1 sd (%1)</source>
        <translation>shaded: ±1 sd (%1)</translation>
    </message>
    <message>
        <source>Fluence per keV / incident fluence (1/keV)</source>
        <translation>Fluence per keV / incident fluence (1/keV)</translation>
    </message>
    <message>
        <source>Relative photon fluence per 0.5 keV</source>
        <translation>Relative photon fluence per 0.5 keV</translation>
    </message>
    <message>
        <source>Photon energy (keV)</source>
        <translation>Photon energy (keV)</translation>
    </message>
    <message>
        <source>(legend lines left out: %1)</source>
        <translation>(legend lines left out: %1)</translation>
    </message>
    <message>
        <source>Relative</source>
        <translation>Relative</translation>
    </message>
    <message>
        <source>Photon</source>
        <translation>Photon</translation>
    </message>
    <message>
        <source>Fluence</source>
        <translation>Fluence</translation>
    </message>
    <message>
        <source> /0.5keV</source>
        <translation> /0.5keV</translation>
    </message>
    <message>
        <source>Photon energy  (keV)</source>
        <translation>Photon energy  (keV)</translation>
    </message>
    <message>
        <source>depth = %1 cm</source>
        <translation>depth = %1 cm</translation>
    </message>
</context>
<context>
    <name>CompanionText</name>
    <message>
        <source>not a readable regular file of at most %1 bytes</source>
        <translation>not a readable regular file of at most %1 bytes</translation>
    </message>
    <message>
        <source>, line %1: %2</source>
        <translation>, line %1: %2</translation>
    </message>
    <message>
        <source>expected the row of depth %1 cm, found the end of the file</source>
        <translation>expected the row of depth %1 cm, found the end of the file</translation>
    </message>
    <message>
        <source>expected the depth %1 cm in the first field, found &quot;%2&quot;</source>
        <translation>expected the depth %1 cm in the first field, found &quot;%2&quot;</translation>
    </message>
    <message>
        <source>expected the end of the file after the %1 cm row</source>
        <translation>expected the end of the file after the %1 cm row</translation>
    </message>
    <message>
        <source>line %1: &quot;%2&quot;</source>
        <translation>line %1: &quot;%2&quot;</translation>
    </message>
    <message>
        <source>its %1 cm counts (%2) are not the sums of the results file&apos;s (%3)</source>
        <translation>its %1 cm counts (%2) are not the sums of the results file&apos;s (%3)</translation>
    </message>
    <message>
        <source>%1 cannot be read as a table of 20 fields per row</source>
        <translation>%1 cannot be read as a table of 20 fields per row</translation>
    </message>
    <message>
        <source>%1 states other conditions than the results file (%2)</source>
        <translation>%1 states other conditions than the results file (%2)</translation>
    </message>
    <message>
        <source>%1 has %2 rows, the results file %3</source>
        <translation>%1 has %2 rows, the results file %3</translation>
    </message>
    <message>
        <source>%1 holds &quot;%2&quot;, no standard uncertainty (0 to 2^53)</source>
        <translation>%1 holds &quot;%2&quot;, no standard uncertainty (0 to 2^53)</translation>
    </message>
</context>
<context>
    <name>ConditionsFile</name>
    <message>
        <source>管電圧</source>
        <translation>tube voltage</translation>
    </message>
    <message>
        <source>ターゲット角度</source>
        <translation>target angle</translation>
    </message>
    <message>
        <source>固有ろ過</source>
        <translation>inherent filtration</translation>
    </message>
    <message>
        <source>Al フィルタ</source>
        <translation>Al filter</translation>
    </message>
    <message>
        <source>Cu フィルタ</source>
        <translation>Cu filter</translation>
    </message>
    <message>
        <source>照射野直径</source>
        <translation>field diameter</translation>
    </message>
    <message>
        <source>入射光子数</source>
        <translation>incident photons</translation>
    </message>
    <message>
        <source> %1の値が大きすぎます </source>
        <translation> The %1 is too large </translation>
    </message>
    <message>
        <source> 入射光子数が多すぎます </source>
        <translation> Too many incident photons </translation>
    </message>
</context>
<context>
    <name>ConditionsWindow</name>
    <message>
        <source>以下の照射条件などを設定して下さい</source>
        <translation>Set the exposure conditions below</translation>
    </message>
    <message>
        <source>高電圧整流方式</source>
        <translation>High-voltage rectification</translation>
    </message>
    <message>
        <source>定電圧</source>
        <translation>Constant</translation>
    </message>
    <message>
        <source>三相12ピーク</source>
        <translation>3-phase 12-peak</translation>
    </message>
    <message>
        <source>単相全波</source>
        <translation>1-phase full-wave</translation>
    </message>
    <message>
        <source>管電圧(～300)</source>
        <translation>Voltage (≤300)</translation>
    </message>
    <message>
        <source>ターゲット角度</source>
        <translation>Target angle</translation>
    </message>
    <message>
        <source>degree</source>
        <translation>degree</translation>
    </message>
    <message>
        <source>固有ろ過</source>
        <translation>Inherent filtration</translation>
    </message>
    <message>
        <source>mm Al eq.</source>
        <translation>mm Al eq.</translation>
    </message>
    <message>
        <source>Al フィルタ</source>
        <translation>Al filter</translation>
    </message>
    <message>
        <source>Cu フィルタ</source>
        <translation>Cu filter</translation>
    </message>
    <message>
        <source>照射野直径</source>
        <translation>Field diameter</translation>
    </message>
    <message>
        <source>Ｘ線スペクトル近似計算式</source>
        <translation>X-ray spectrum formula</translation>
    </message>
    <message>
        <source>Birch&apos;s formula</source>
        <translation>Birch&apos;s formula</translation>
    </message>
    <message>
        <source>Tucker&apos;s formula</source>
        <translation>Tucker&apos;s formula</translation>
    </message>
    <message>
        <source>ファントム材質</source>
        <translation>Phantom material</translation>
    </message>
    <message>
        <source>水</source>
        <translation>Water</translation>
    </message>
    <message>
        <source>軟部組織 (ICRU)</source>
        <translation>Soft tissue (ICRU)</translation>
    </message>
    <message>
        <source>ファントムサイズ</source>
        <translation>Phantom size</translation>
    </message>
    <message>
        <source>60 cmφ× 30 cm厚</source>
        <translation>Ø 60 cm, 30 cm thick</translation>
    </message>
    <message>
        <source>焦点 - 表面間距離</source>
        <translation>Focus to surface</translation>
    </message>
    <message>
        <source>70 cm 一定</source>
        <translation>70 cm, fixed</translation>
    </message>
    <message>
        <source>検出器 (カウンター)</source>
        <translation>Counters</translation>
    </message>
    <message>
        <source>1 cmφの球面</source>
        <translation>Spheres Ø 1 cm</translation>
    </message>
    <message>
        <source>検出器の深さ</source>
        <translation>Counter depths</translation>
    </message>
    <message>
        <source>モンテカルロシミュレーション</source>
        <translation>Monte Carlo simulation</translation>
    </message>
    <message>
        <source>単位面積当たりの入射光子数</source>
        <translation>Incident photons per unit area</translation>
    </message>
    <message>
        <source>結果保存ファイル名</source>
        <translation>Results file name</translation>
    </message>
    <message>
        <source>拡張子なしで入力</source>
        <translation>Name without .csv</translation>
    </message>
    <message>
        <source>条件設定 OK</source>
        <translation>Conditions OK</translation>
    </message>
    <message>
        <source>シミュレーション Go</source>
        <translation>Simulation Go</translation>
    </message>
    <message>
        <source>計算結果を見る</source>
        <translation>View the results</translation>
    </message>
    <message>
        <source>終了</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source> bye </source>
        <translation> bye </translation>
    </message>
    <message>
        <source>設定</source>
        <translation>Setup</translation>
    </message>
    <message>
        <source>作業フォルダと実行オプション</source>
        <translation>Working folder, run options and language</translation>
    </message>
    <message>
        <source>入力されていない項目があります</source>
        <translation>Some fields are empty</translation>
    </message>
    <message>
        <source> 管電圧が最大値を超えています </source>
        <translation> The tube voltage is above its maximum of 300 kV </translation>
    </message>
    <message>
        <source> 照射野がファントムサイズを超えています </source>
        <translation> The field is wider than the phantom </translation>
    </message>
    <message>
        <source>結果保存ファイル名が長すぎます
.csv を含めて %1 バイトまでです (いまは %2 バイト)</source>
        <translation>The results file name is too long
It may have %1 bytes with .csv (it has %2 bytes)</translation>
    </message>
    <message>
        <source>%1 を書き込めませんでした
%2</source>
        <translation>Could not write %1
%2</translation>
    </message>
    <message>
        <source>結果ファイル %1 はすでにあります。
上書きしますか？</source>
        <translation>The results file %1 exists already.
Overwrite it?</translation>
    </message>
    <message>
        <source>このシミュレーションプログラムは入射スペクトルのファイルを読めません (設定を確かめてください)</source>
        <translation>This simulation program cannot read spectrum files (check the settings)</translation>
    </message>
    <message>
        <source>ライブスペクトル...</source>
        <translation>Live spectrum...</translation>
    </message>
</context>
<context>
    <name>CounterText</name>
    <message>
        <source>on the axis</source>
        <translation>on the axis</translation>
    </message>
    <message>
        <source>x = %1 cm, y = %2 cm</source>
        <translation>x = %1 cm, y = %2 cm</translation>
    </message>
    <message>
        <source>depth %1 cm</source>
        <translation>depth %1 cm</translation>
    </message>
    <message>
        <source>depth %1 cm, y = %2 cm</source>
        <translation>depth %1 cm, y = %2 cm</translation>
    </message>
    <message>
        <source>depth %1 cm, x = %2 cm</source>
        <translation>depth %1 cm, x = %2 cm</translation>
    </message>
    <message numerus="yes">
        <source>%1 (%n counters)</source>
        <translation>
            <numerusform>%1 (%n counter)</numerusform>
            <numerusform>%1 (%n counters)</numerusform>
        </translation>
    </message>
    <message>
        <source>No two counters of %1 lie in a line along this axis: nothing to draw</source>
        <translation>No two counters of %1 lie in a line along this axis: nothing to draw</translation>
    </message>
    <message>
        <source>Bars: ±1 standard uncertainty</source>
        <translation>Bars: ±1 standard uncertainty</translation>
    </message>
    <message>
        <source>; each series divided by its largest value (whose own uncertainty is not carried over)</source>
        <translation>; each series divided by its largest value (whose own uncertainty is not carried over)</translation>
    </message>
    <message>
        <source>Depth (cm)</source>
        <translation>Depth (cm)</translation>
    </message>
    <message>
        <source>x (cm)</source>
        <translation>x (cm)</translation>
    </message>
    <message>
        <source>y (cm)</source>
        <translation>y (cm)</translation>
    </message>
    <message>
        <source>Distance from the beam axis (cm)</source>
        <translation>Distance from the beam axis (cm)</translation>
    </message>
    <message>
        <source>%1 (% of the largest)</source>
        <translation>%1 (% of the largest)</translation>
    </message>
</context>
<context>
    <name>CounterWindow</name>
    <message>
        <source>Velmora - Counters</source>
        <translation>Velmora - Counters</translation>
    </message>
    <message>
        <source>Quantity</source>
        <translation>Quantity</translation>
    </message>
    <message>
        <source>against</source>
        <translation>against</translation>
    </message>
    <message>
        <source>% of the largest</source>
        <translation>% of the largest</translation>
    </message>
    <message numerus="yes">
        <source>%1: %n counter(s) besides the six on the axis; the counters that differ only along the chosen axis make one series.</source>
        <translation>
            <numerusform>%1: %n counter besides the six on the axis; the counters that differ only along the chosen axis make one series.</numerusform>
            <numerusform>%1: %n counters besides the six on the axis; the counters that differ only along the chosen axis make one series.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>EngineLauncher</name>
    <message>
        <source>シミュレーションプログラム %1 が見つかりません</source>
        <translation>The simulation program %1 was not found</translation>
    </message>
    <message>
        <source>端末プログラム %1 が見つかりません</source>
        <translation>The terminal program %1 was not found</translation>
    </message>
    <message>
        <source>%1 で %2 を起動できませんでした</source>
        <translation>Could not start %2 in %1</translation>
    </message>
</context>
<context>
    <name>FigureCommand</name>
    <message>
        <source>The figure to write: .png, .svg or .pdf.</source>
        <translation>The figure to write: .png, .svg or .pdf.</translation>
    </message>
    <message>
        <source>incident, or the depth in cm: 0, 2, 5, 10, 15, 20.</source>
        <translation>incident, or the depth in cm: 0, 2, 5, 10, 15, 20.</translation>
    </message>
    <message>
        <source>The energy axis: 300 (keV) or kv (the highest tube voltage).</source>
        <translation>The energy axis: 300 (keV) or kv (the highest tube voltage).</translation>
    </message>
    <message>
        <source>screen or publication.</source>
        <translation>screen or publication.</translation>
    </message>
    <message>
        <source>relative or fluence (per keV per incident fluence).</source>
        <translation>relative or fluence (per keV per incident fluence).</translation>
    </message>
    <message>
        <source>The width of a PNG in pixels.</source>
        <translation>The width of a PNG in pixels.</translation>
    </message>
    <message>
        <source>Results files: the first drawn, the others over it.</source>
        <translation>Results files: the first drawn, the others over it.</translation>
    </message>
    <message>
        <source>--figure needs a file name ending in .png, .svg or .pdf, got &apos;%1&apos;</source>
        <translation>--figure needs a file name ending in .png, .svg or .pdf, got &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--depth expects incident, 0, 2, 5, 10, 15 or 20, got &apos;%1&apos;</source>
        <translation>--depth expects incident, 0, 2, 5, 10, 15 or 20, got &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--axis expects 300 or kv, got &apos;%1&apos;</source>
        <translation>--axis expects 300 or kv, got &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--style expects screen or publication, got &apos;%1&apos;</source>
        <translation>--style expects screen or publication, got &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--scale expects relative or fluence, got &apos;%1&apos;</source>
        <translation>--scale expects relative or fluence, got &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--width-px expects a whole number of pixels from 100 to 20000, got &apos;%1&apos;</source>
        <translation>--width-px expects a whole number of pixels from 100 to 20000, got &apos;%1&apos;</translation>
    </message>
    <message>
        <source>no results file given</source>
        <translation>no results file given</translation>
    </message>
    <message>
        <source>%1: a companion of a results file (its standard deviations or its summary), not a results file</source>
        <translation>%1: a companion of a results file (its standard deviations or its summary), not a results file</translation>
    </message>
    <message>
        <source>%1, line 11: expected the heading line of a results file (&quot;%2&quot;); not a results file</source>
        <translation>%1, line 11: expected the heading line of a results file (&quot;%2&quot;); not a results file</translation>
    </message>
    <message>
        <source>%1: cannot be read as a results file (ten condition lines, the heading line, then rows of twenty numbers)</source>
        <translation>%1: cannot be read as a results file (ten condition lines, the heading line, then rows of twenty numbers)</translation>
    </message>
    <message>
        <source>%1: the condition lines state no incident photons/cm2, so it cannot be drawn on the fluence scale</source>
        <translation>%1: the condition lines state no incident photons/cm2, so it cannot be drawn on the fluence scale</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>A counters&apos; summary: the column drawn.</source>
        <translation>A counters&apos; summary: the column drawn.</translation>
    </message>
    <message>
        <source>A counters&apos; summary: depth, x, y or off-axis.</source>
        <translation>A counters&apos; summary: depth, x, y or off-axis.</translation>
    </message>
    <message>
        <source>A counters&apos; summary: each series in % of its largest value.</source>
        <translation>A counters&apos; summary: each series in % of its largest value.</translation>
    </message>
    <message>
        <source>--against expects depth, x, y or off-axis, got &apos;%1&apos;</source>
        <translation>--against expects depth, x, y or off-axis, got &apos;%1&apos;</translation>
    </message>
    <message>
        <source>a counters&apos; summary is drawn alone, not with other files</source>
        <translation>a counters&apos; summary is drawn alone, not with other files</translation>
    </message>
    <message>
        <source>%1 has no column %2; it has %3</source>
        <translation>%1 has no column %2; it has %3</translation>
    </message>
    <message>
        <source>usage: Velmora --figure OUT.png|OUT.svg|OUT.pdf [--depth 0|2|5|10|15|20|incident] [--axis 300|kv] [--style screen|publication] [--scale relative|fluence] [--width-px N] FILE.csv [MORE.csv ...]
       Velmora --figure OUT.png|OUT.svg|OUT.pdf [--quantity COLUMN] [--against depth|x|y|off-axis] [--percent] [--style screen|publication] [--width-px N] NAME_counters_summary.csv</source>
        <translation>usage: Velmora --figure OUT.png|OUT.svg|OUT.pdf [--depth 0|2|5|10|15|20|incident] [--axis 300|kv] [--style screen|publication] [--scale relative|fluence] [--width-px N] FILE.csv [MORE.csv ...]
       Velmora --figure OUT.png|OUT.svg|OUT.pdf [--quantity COLUMN] [--against depth|x|y|off-axis] [--percent] [--style screen|publication] [--width-px N] NAME_counters_summary.csv</translation>
    </message>
</context>
<context>
    <name>FigureText</name>
    <message>
        <source>drawing failed</source>
        <translation>drawing failed</translation>
    </message>
    <message>
        <source>nothing to draw</source>
        <translation>nothing to draw</translation>
    </message>
    <message>
        <source>%1 exists and is not a table of plotted numbers; it is left as it is</source>
        <translation>%1 exists and is not a table of plotted numbers; it is left as it is</translation>
    </message>
    <message>
        <source>Width of the PNG in pixels:</source>
        <translation>Width of the PNG in pixels:</translation>
    </message>
    <message>
        <source>Publication style for figures</source>
        <translation>Publication style for figures</translation>
    </message>
</context>
<context>
    <name>Form2</name>
    <message>
        <source>Select File</source>
        <translation>Select File</translation>
    </message>
    <message>
        <source>File Read</source>
        <translation>File Read</translation>
    </message>
    <message>
        <source>Depth</source>
        <translation>Depth</translation>
    </message>
    <message>
        <source>Incident</source>
        <translation>Incident</translation>
    </message>
    <message>
        <source>Primary</source>
        <translation>Primary</translation>
    </message>
    <message>
        <source>Scatter</source>
        <translation>Scatter</translation>
    </message>
    <message>
        <source>Total</source>
        <translation>Total</translation>
    </message>
    <message>
        <source>Normalize</source>
        <translation>Normalize</translation>
    </message>
    <message>
        <source>ON</source>
        <translation>ON</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>OFF</translation>
    </message>
    <message>
        <source>Graph draw</source>
        <translation>Graph draw</translation>
    </message>
    <message>
        <source>Graph Clear</source>
        <translation>Graph Clear</translation>
    </message>
    <message>
        <source> bye </source>
        <translation> bye </translation>
    </message>
    <message>
        <source>Vertical scale : normalized by </source>
        <translation>Vertical scale : normalized by </translation>
    </message>
    <message>
        <source>as</source>
        <translation>as</translation>
    </message>
    <message>
        <source>Bands</source>
        <translation>Bands</translation>
    </message>
    <message>
        <source>Shade plus/minus one standard deviation around each curve</source>
        <translation>Shade plus/minus one standard deviation around each curve</translation>
    </message>
    <message>
        <source>Energy axis up to</source>
        <translation>Energy axis up to</translation>
    </message>
    <message>
        <source>Tube voltage</source>
        <translation>Tube voltage</translation>
    </message>
    <message>
        <source>Values plotted</source>
        <translation>Values plotted</translation>
    </message>
    <message>
        <source>Relative: curves divided by a largest total. Fluence: counts over the counter&apos;s cross-section, the bin width and the run&apos;s photons/cm2, so that runs of any fluence compare in size.</source>
        <translation>Relative: curves divided by a largest total. Fluence: counts over the counter&apos;s cross-section, the bin width and the run&apos;s photons/cm2, so that runs of any fluence compare in size.</translation>
    </message>
    <message>
        <source>Relative (normalised)</source>
        <translation>Relative (normalised)</translation>
    </message>
    <message>
        <source>Fluence per keV per incident fluence</source>
        <translation>Fluence per keV per incident fluence</translation>
    </message>
    <message>
        <source>Summary</source>
        <translation>Summary</translation>
    </message>
    <message>
        <source>The chart of the counters placed anywhere (the results file&apos;s _counters_summary.csv)</source>
        <translation>The chart of the counters placed anywhere (the results file&apos;s _counters_summary.csv)</translation>
    </message>
    <message>
        <source>Counters</source>
        <translation>Counters</translation>
    </message>
</context>
<context>
    <name>IntroWindow</name>
    <message>
        <source>モンテカルロシミュレーションを用いた</source>
        <extracomment>The window&apos;s title, line 1 of 2 of one phrase</extracomment>
        <translation>Monte Carlo simulation of the</translation>
    </message>
    <message>
        <source>ファントム内における散乱線を含むＸ線スペクトルの計算</source>
        <extracomment>The window&apos;s title, line 2 of 2 of one phrase</extracomment>
        <translation>X-ray spectra in a phantom, scatter included</translation>
    </message>
    <message>
        <source>ファントム内に設置した</source>
        <extracomment>Line 1 of 4 of one sentence, each line a label about 290 pixels wide</extracomment>
        <translation>Energy spectra of the primary</translation>
    </message>
    <message>
        <source>直径 1 cm の球面を通過する</source>
        <extracomment>Line 2 of 4 of one sentence, each line a label about 290 pixels wide</extracomment>
        <translation>and scattered photons that</translation>
    </message>
    <message>
        <source>１次線および散乱線光子の</source>
        <extracomment>Line 3 of 4 of one sentence, each line a label about 290 pixels wide</extracomment>
        <translation>cross spheres 1 cm across</translation>
    </message>
    <message>
        <source>エネルギースペクトルを計算</source>
        <extracomment>Line 4 of 4 of one sentence, each line a label about 290 pixels wide</extracomment>
        <translation>placed in the phantom</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>設定</source>
        <translation>Setup</translation>
    </message>
    <message>
        <source>作業フォルダと実行オプション</source>
        <translation>Working folder, run options and language</translation>
    </message>
</context>
<context>
    <name>LiveSpectrumWindow</name>
    <message>
        <source>Velmora - ライブスペクトル</source>
        <translation>Velmora - Live spectrum</translation>
    </message>
    <message>
        <source>深さ</source>
        <translation>Depth</translation>
    </message>
    <message>
        <source>黒: 合計 (帯: ±1 標準偏差)&#x3000;青: 一次&#x3000;赤: 散乱</source>
        <translation>Black: total (band: ±1 standard deviation)  Blue: primary  Red: scatter</translation>
    </message>
    <message>
        <source>この照射野 (%1 cm) とファントムの応答ライブラリがキャッシュにありません。Drevik --library auto で一度作ると (2 コアで数分)、ここにスペクトルが出ます。</source>
        <translation>No response library for this field (%1 cm) and phantom in the cache. Build one once with Drevik --library auto (a few minutes on two cores) and the spectrum appears here.</translation>
    </message>
    <message>
        <source>応答ライブラリが使えません: %1</source>
        <translation>The response library cannot be used: %1</translation>
    </message>
    <message>
        <source>応答ライブラリ %1 から %2 ms で計算。散乱のピーク %3 keV、その相対標準偏差 %4 %。</source>
        <translation>Folded from the response library %1 in %2 ms. Scatter peak at %3 keV, relative standard deviation %4 %.</translation>
    </message>
</context>
<context>
    <name>ResultsViewer</name>
    <message>
        <source>ファイルが正しく読み込めません</source>
        <translation>The file cannot be read correctly</translation>
    </message>
    <message>
        <source>%1 は結果ファイルではありません。
11 行目が結果ファイルの見出し行 (&quot; keV,incident,0cm P,...&quot;) ではありません。</source>
        <translation>%1 is not a results file.
Its line 11 is not the heading line of a results file (&quot; keV,incident,0cm P,...&quot;).</translation>
    </message>
    <message>
        <source>ファイルを選んで下さい</source>
        <translation>Choose a file</translation>
    </message>
    <message>
        <source>%1 の条件行に入射光子数 (photons/cm2) がないため、フルエンスの目盛りでは描けません。</source>
        <translation>The condition lines of %1 state no incident photons (photons/cm2), so it cannot be drawn on the fluence scale.</translation>
    </message>
    <message>
        <source>Tube voltage (%1 keV)</source>
        <translation>Tube voltage (%1 keV)</translation>
    </message>
    <message>
        <source>Read and draw over the chart</source>
        <translation>Read and draw over the chart</translation>
    </message>
    <message>
        <source>Uncertainty bands</source>
        <translation>Uncertainty bands</translation>
    </message>
    <message>
        <source>Summary...</source>
        <translation>Summary...</translation>
    </message>
    <message>
        <source>Uncertainty bands off</source>
        <translation>Uncertainty bands off</translation>
    </message>
    <message>
        <source>Bands: ±1 standard deviation from %1</source>
        <translation>Bands: ±1 standard deviation from %1</translation>
    </message>
    <message>
        <source>Bands: ±√count (Poisson); not used: %1</source>
        <translation>Bands: ±√count (Poisson); not used: %1</translation>
    </message>
    <message>
        <source>Bands: ±√count (Poisson), no %1</source>
        <translation>Bands: ±√count (Poisson), no %1</translation>
    </message>
    <message>
        <source>Not used: %1</source>
        <translation>Not used: %1</translation>
    </message>
    <message>
        <source>%1: from %2, as the engine wrote it (± one standard uncertainty).</source>
        <translation>%1: from %2, as the engine wrote it (± one standard uncertainty).</translation>
    </message>
    <message>
        <source>No results file read yet.</source>
        <translation>No results file read yet.</translation>
    </message>
    <message>
        <source>%1: computed from the counts with Poisson uncertainties (every bin count taken as an independent Poisson count; the ratio&apos;s and the mean energies&apos; uncertainties by error propagation).</source>
        <translation>%1: computed from the counts with Poisson uncertainties (every bin count taken as an independent Poisson count; the ratio&apos;s and the mean energies&apos; uncertainties by error propagation).</translation>
    </message>
    <message>
        <source>Tube voltage</source>
        <translation>Tube voltage</translation>
    </message>
    <message>
        <source>Counters...</source>
        <translation>Counters...</translation>
    </message>
    <message>
        <source>%1
を読み込めません</source>
        <translation>Cannot read
%1</translation>
    </message>
    <message>
        <source>%1 には計数器ファイル (_counters_summary.csv) がありません</source>
        <translation>%1 has no counters file (_counters_summary.csv)</translation>
    </message>
    <message>
        <source>結果ファイル</source>
        <translation>Results file</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>作業フォルダ (B2F.dat と計算結果の保存先)</source>
        <translation>Working folder (where B2F.dat and the results go)</translation>
    </message>
    <message>
        <source>参照...</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>起動フォルダ</source>
        <translation>Start folder</translation>
    </message>
    <message>
        <source>プログラムを起動したフォルダに戻す</source>
        <translation>Back to the folder the program was started in</translation>
    </message>
    <message>
        <source>シミュレーションの実行オプション</source>
        <translation>Run options of the simulation</translation>
    </message>
    <message>
        <source>全コアで計算する (--threads auto)</source>
        <translation>Compute on all cores (--threads auto)</translation>
    </message>
    <message>
        <source>低ノイズ推定を使う (--estimator expected)</source>
        <translation>Use the low-noise estimator (--estimator expected)</translation>
    </message>
    <message>
        <source>入射スペクトルをファイルから読む (--spectrum)</source>
        <translation>Read the incident spectrum from a file (--spectrum)</translation>
    </message>
    <message>
        <source>管電圧・ターゲット角・ろ過・整流方式・計算式の代わりに、エネルギー [keV] とフルエンス [/keV] の表を使います</source>
        <translation>Uses a table of energy [keV] and fluence [/keV] instead of the tube voltage, target angle, filtration, rectification and formula</translation>
    </message>
    <message>
        <source>表示言語 (Language)</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>ウィンドウとシミュレーションプログラムの画面の言語</source>
        <translation>The language of the windows and of the simulation program&apos;s console</translation>
    </message>
    <message>
        <source>システムに合わせる</source>
        <translation>Follow the system</translation>
    </message>
    <message>
        <source>このシミュレーションプログラムにはないオプションです</source>
        <translation>The simulation program has no such option</translation>
    </message>
    <message>
        <source>作業フォルダ %1 がありません</source>
        <translation>The working folder %1 does not exist</translation>
    </message>
    <message>
        <source>入射スペクトルのファイルを選んでください</source>
        <translation>Choose the incident spectrum file</translation>
    </message>
    <message>
        <source>スペクトルファイル %1 が読めません</source>
        <translation>Cannot read the spectrum file %1</translation>
    </message>
    <message>
        <source>入射スペクトルのファイル</source>
        <translation>Incident spectrum file</translation>
    </message>
    <message>
        <source>スペクトル (*.txt *.csv *.dat);;すべてのファイル (*)</source>
        <translation>Spectra (*.txt *.csv *.dat);;All files (*)</translation>
    </message>
    <message>
        <source>作業フォルダ</source>
        <translation>Working folder</translation>
    </message>
</context>
<context>
    <name>SettingsEntry</name>
    <message>
        <source>設定...</source>
        <translation>Setup...</translation>
    </message>
</context>
<context>
    <name>SummaryWindow</name>
    <message>
        <source>Velmora - Summary</source>
        <translation>Velmora - Summary</translation>
    </message>
    <message>
        <source>Depth (cm)</source>
        <translation>Depth (cm)</translation>
    </message>
    <message>
        <source>Primary</source>
        <translation>Primary</translation>
    </message>
    <message>
        <source>Scatter</source>
        <translation>Scatter</translation>
    </message>
    <message>
        <source>Total</source>
        <translation>Total</translation>
    </message>
    <message>
        <source>Scatter / primary</source>
        <translation>Scatter / primary</translation>
    </message>
    <message>
        <source>Mean keV primary</source>
        <translation>Mean keV primary</translation>
    </message>
    <message>
        <source>Mean keV scatter</source>
        <translation>Mean keV scatter</translation>
    </message>
    <message>
        <source>Mean keV total</source>
        <translation>Mean keV total</translation>
    </message>
    <message>
        <source>Air kerma (µGy)</source>
        <translation>Air kerma (µGy)</translation>
    </message>
    <message>
        <source>Air kerma (% of 0 cm)</source>
        <translation>Air kerma (% of 0 cm)</translation>
    </message>
    <message>
        <source>Dose (µGy)</source>
        <translation>Dose (µGy)</translation>
    </message>
    <message>
        <source>Dose (% of 0 cm)</source>
        <translation>Dose (% of 0 cm)</translation>
    </message>
    <message>
        <source>Dose primary (µGy)</source>
        <translation>Dose primary (µGy)</translation>
    </message>
    <message>
        <source>Dose scatter (µGy)</source>
        <translation>Dose scatter (µGy)</translation>
    </message>
    <message>
        <source>Kerma scatter / primary</source>
        <translation>Kerma scatter / primary</translation>
    </message>
    <message>
        <source>Beam quantity</source>
        <translation>Beam quantity</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>Copy (tab-separated)</source>
        <translation>Copy (tab-separated)</translation>
    </message>
    <message>
        <source>Air kerma and absorbed dose in the phantom material at each counter, in µGy for the run&apos;s simulated fluence (± one standard uncertainty; the percentages&apos; uncertainties treat the two depths as independent). The 0 cm counter straddles the surface.</source>
        <translation>Air kerma and absorbed dose in the phantom material at each counter, in µGy for the run&apos;s simulated fluence (± one standard uncertainty; the percentages&apos; uncertainties treat the two depths as independent). The 0 cm counter straddles the surface.</translation>
    </message>
    <message>
        <source>No dose or air kerma: the summary file has no such columns.</source>
        <translation>No dose or air kerma: the summary file has no such columns.</translation>
    </message>
</context>
<context>
    <name>velmora::FigureCommands</name>
    <message>
        <source>Save figure...</source>
        <translation>Save figure...</translation>
    </message>
    <message>
        <source>Save as PNG (2x)...</source>
        <translation>Save as PNG (2x)...</translation>
    </message>
    <message>
        <source>Save as PNG at a chosen width...</source>
        <translation>Save as PNG at a chosen width...</translation>
    </message>
    <message>
        <source>Save as SVG...</source>
        <translation>Save as SVG...</translation>
    </message>
    <message>
        <source>Save as PDF...</source>
        <translation>Save as PDF...</translation>
    </message>
    <message>
        <source>Copy as image</source>
        <translation>Copy as image</translation>
    </message>
    <message>
        <source>Save figure</source>
        <translation>Save figure</translation>
    </message>
    <message>
        <source>PNG image (*.png);;SVG drawing (*.svg);;PDF document (*.pdf)</source>
        <translation>PNG image (*.png);;SVG drawing (*.svg);;PDF document (*.pdf)</translation>
    </message>
    <message>
        <source>%1
保存できる形式は .png .svg .pdf です</source>
        <translation>%1
Figures are saved as .png, .svg or .pdf</translation>
    </message>
    <message>
        <source>Save figure as %1</source>
        <translation>Save figure as %1</translation>
    </message>
    <message>
        <source>%1 を書き込めませんでした
%2</source>
        <translation>Could not write %1
%2</translation>
    </message>
</context>
</TS>
