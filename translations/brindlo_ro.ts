<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ro_RO" sourcelanguage="en">
<context>
    <name>brindlo::ui::DataGrid</name>
    <message>
        <source>Type here to show only the rows whose cell in this column contains the text</source>
        <translation>Scrieți aici pentru a vedea doar rândurile în care celula din această coloană conține textul</translation>
    </message>
    <message>
        <source>Record %1 of %2</source>
        <translation>Înregistrarea %1 din %2</translation>
    </message>
    <message>
        <source>True</source>
        <comment>a boolean cell</comment>
        <translation>Adevărat</translation>
    </message>
    <message>
        <source>False</source>
        <comment>a boolean cell</comment>
        <translation>Fals</translation>
    </message>
    <message>
        <source>Clear the filter</source>
        <translation>Șterge filtrul</translation>
    </message>
    <message>
        <source>%1 contains &apos;%2&apos;</source>
        <comment>the filter box: a column&apos;s caption and the text typed under it</comment>
        <translation>%1 conține „%2”</translation>
    </message>
    <message>
        <source> and </source>
        <comment>between the conditions of the filter box</comment>
        <translation> și </translation>
    </message>
    <message>
        <source>Expand all</source>
        <translation>Extinde tot</translation>
    </message>
    <message>
        <source>Collapse all</source>
        <translation>Restrânge tot</translation>
    </message>
    <message>
        <source>Drag a column header here to group by that column</source>
        <translation>Trageți aici antetul unei coloane pentru a grupa după acea coloană</translation>
    </message>
    <message>
        <source>First record</source>
        <translation>Prima înregistrare</translation>
    </message>
    <message>
        <source>Previous record</source>
        <translation>Înregistrarea anterioară</translation>
    </message>
    <message>
        <source>Next record</source>
        <translation>Înregistrarea următoare</translation>
    </message>
    <message>
        <source>Last record</source>
        <translation>Ultima înregistrare</translation>
    </message>
</context>
<context>
    <name>brindlo::ui::HeaderMenu</name>
    <message>
        <source>Sort Ascending</source>
        <translation>Sortare crescătoare</translation>
    </message>
    <message>
        <source>Sort Descending</source>
        <translation>Sortare descrescătoare</translation>
    </message>
    <message>
        <source>Clear Sorting</source>
        <translation>Fără sortare</translation>
    </message>
    <message>
        <source>Group By This Column</source>
        <translation>Grupare după această coloană</translation>
    </message>
    <message>
        <source>Columns</source>
        <translation>Coloane</translation>
    </message>
    <message>
        <source>Best Fit</source>
        <translation>Lățime potrivită</translation>
    </message>
    <message>
        <source>Best Fit (All Columns)</source>
        <translation>Lățime potrivită (toate coloanele)</translation>
    </message>
    <message>
        <source>Preview Line</source>
        <translation>Rând de previzualizare</translation>
    </message>
    <message>
        <source>Reset Layout</source>
        <translation>Aranjamentul inițial</translation>
    </message>
</context>
</TS>
