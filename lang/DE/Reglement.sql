-- Sample rule book of the German language folder ("DE/Reglement.ldb").
--
-- Built at build time with the sqlite3 shell. It is a SAMPLE made for this
-- project: enough disciplines, age classes and exercises to run the demo
-- registrations and the tests, not the federation's rule book. See README.md
-- for how a federation's rule-book file replaces it.
--
-- The programs read the tables by column position ("SELECT *"); only the
-- WHERE and ORDER BY clauses name columns. Keep the column order of every
-- table when editing; further columns may only be added at the end.

PRAGMA encoding = 'UTF-8';
BEGIN TRANSACTION;

-- The descriptor row types the file: magic 640925 is a rule book, the
-- version text is the edition date.
CREATE TABLE Descriptor (  magic INTEGER, version VARCHAR(128),  rdPasswd VARCHAR(16), wrPasswd VARCHAR(16) );
INSERT INTO Descriptor VALUES ( 640925, '01.01.2026', '', '' );

-- art: discipline code, name: its name.
CREATE TABLE Disziplinen ( art INTEGER, name VARCHAR(32) );
INSERT INTO Disziplinen VALUES
  ( 1, '1er Kunst' ),
  ( 2, '2er Kunst' ),
  ( 4, '4er Kunst' ),
  ( 5, '4er Einrad' ),
  ( 6, '6er Kunst' ),
  ( 7, '6er Einrad' );

-- Limits of a score sheet per discipline and age class (the class numbers of
-- the table Altersklassen): maximum number of exercises, minimum number of
-- exercises, minimum and maximum number of exercises ridden on one wheel
-- (2er Kunst only).
CREATE TABLE Figures ( diszi CHAR(1), ak CHAR(1), maxUebungen INTEGER, minUebungen INTEGER,
                       minEinrad INTEGER, maxEinrad INTEGER );
INSERT INTO Figures VALUES
  ( '1', '2', 20, 1, 0, 0 ),
  ( '1', '3', 22, 1, 0, 0 ),
  ( '1', '4', 25, 1, 0, 0 ),
  ( '1', '5', 25, 1, 0, 0 ),
  ( '1', '6', 25, 1, 0, 0 ),
  ( '1', '7', 30, 1, 0, 0 ),
  ( '2', '2', 18, 1, 2, 10 ),
  ( '2', '3', 20, 1, 4, 12 ),
  ( '2', '4', 20, 1, 4, 12 ),
  ( '2', '5', 20, 1, 4, 12 ),
  ( '2', '6', 20, 1, 4, 12 ),
  ( '2', '7', 25, 1, 8, 15 ),
  ( '4', '4', 25, 1, 0, 0 ),
  ( '4', '7', 25, 1, 0, 0 ),
  ( '5', '4', 25, 1, 0, 0 ),
  ( '5', '7', 25, 1, 0, 0 ),
  ( '6', '7', 25, 1, 0, 0 ),
  ( '7', '7', 25, 1, 0, 0 );

-- Exercises that count as stand spins; the short row (discipline digit and
-- the allowed number) gives how many of them a score sheet may declare.
CREATE TABLE Standdrehungen ( Nr VARCHAR(8), Text VARCHAR(64) );
INSERT INTO Standdrehungen VALUES
  ( '1181a', 'Standdrehung im Sattelstand' ),
  ( '1182a', 'Standdrehung im Lenkerstand' ),
  ( '1183a', 'Standdrehung im Kehrstand' ),
  ( '13',    'höchstens 3 Standdrehungen' ),
  ( '2181a', 'Standdrehung Paar im Sattelstand' ),
  ( '2182a', 'Standdrehung Paar im Lenkerstand' ),
  ( '22',    'höchstens 2 Standdrehungen' );

-- Exercises that may be declared only once each in a group; the short row
-- gives the allowed number of them.
CREATE TABLE einzeln ( Nr VARCHAR(8), Text VARCHAR(64) );
INSERT INTO einzeln VALUES
  ( '1104n', 'Steiger vorwärts' ),
  ( '1105a', 'Steiger rückwärts' ),
  ( '1110a', 'Steiger Kreis' ),
  ( '12',    'höchstens 2 Steiger' ),
  ( '2104n', 'Steiger Paar nebeneinander' ),
  ( '2105a', 'Steiger Paar hintereinander' ),
  ( '21',    'höchstens 1 Steiger' );

-- Tactical value of an exercise by the number of repetitions.
CREATE TABLE taktisch ( Nr VARCHAR(8), anzahl INTEGER, Ziffer REAL );
INSERT INTO taktisch VALUES
  ( '1181a', 1, 0.5 ),
  ( '1181a', 2, 1.2 ),
  ( '1181a', 3, 2.0 ),
  ( '1181a', 4, 2.9 ),
  ( '1182a', 1, 0.7 ),
  ( '1182a', 2, 1.5 ),
  ( '1182a', 3, 2.4 ),
  ( '2181a', 2, 1.0 ),
  ( '2181a', 3, 1.8 ),
  ( '2181a', 4, 2.7 );

-- The exercises: code, text, value in points.
CREATE TABLE uebungen ( Nr VARCHAR(8), Text VARCHAR(128), Ziffer REAL );
INSERT INTO uebungen VALUES
  ( '1001a', 'Reitsitz freihändig', 0.7 ),
  ( '1002a', 'Reitsitz rückwärts', 1.2 ),
  ( '1010a', 'Damensitz', 1.5 ),
  ( '1020a', 'Lenkersitz vorwärts', 2.1 ),
  ( '1021a', 'Lenkersitz rückwärts', 2.6 ),
  ( '1050a', 'Sattelstand', 3.0 ),
  ( '1051a', 'Sattelstand freihändig', 4.2 ),
  ( '1104n', 'Steiger vorwärts', 4.8 ),
  ( '1104na', 'Steiger vorwärts im Kreis', 5.6 ),
  ( '1105a', 'Steiger rückwärts', 6.3 ),
  ( '1110a', 'Steiger Kreis', 7.1 ),
  ( '1150a', 'Kehrstand', 5.4 ),
  ( '1181a', 'Standdrehung im Sattelstand', 3.5 ),
  ( '1182a', 'Standdrehung im Lenkerstand', 4.4 ),
  ( '1183a', 'Standdrehung im Kehrstand', 6.0 ),
  ( '1210a', 'Übergang Sattelstand - Lenkerstand', 5.9 ),
  ( '1250a', 'Handstand auf dem Lenker', 9.5 ),
  ( '1301n', 'Schlussübung Abgang', 0.5 ),
  ( '2001a', 'Paar Reitsitz nebeneinander', 0.8 ),
  ( '2002a', 'Paar Reitsitz hintereinander', 1.1 ),
  ( '2020a', 'Paar Lenkersitz', 2.2 ),
  ( '2050a', 'Paar Sattelstand', 3.4 ),
  ( '2104n', 'Steiger Paar nebeneinander', 5.0 ),
  ( '2105a', 'Steiger Paar hintereinander', 5.8 ),
  ( '2150a', 'Schulterstand', 6.5 ),
  ( '2181a', 'Standdrehung Paar im Sattelstand', 4.0 ),
  ( '2182a', 'Standdrehung Paar im Lenkerstand', 4.9 ),
  ( '2210a', 'Übergang auf ein Rad', 3.8 ),
  ( '2250a', 'Schlussübung Paar', 0.6 ),
  ( '2261a', 'Einrad Reitsitz', 2.4 ),
  ( '2262a', 'Einrad Steiger', 5.2 ),
  ( '2270a', 'Einrad Schulterstand', 7.3 ),
  ( '2280a', 'Einrad Kreis', 3.1 ),
  ( '4001a', 'Vierer Reitsitz Reihe', 0.6 ),
  ( '4010a', 'Vierer Mühle', 2.3 ),
  ( '4020a', 'Vierer Steiger Reihe', 4.1 ),
  ( '4050a', 'Vierer Kreisel', 3.3 ),
  ( '4101a', 'Vierer Schlussbild', 0.5 ),
  ( '5001a', 'Einrad Vierer Reihe', 0.9 ),
  ( '5010a', 'Einrad Vierer Mühle', 2.6 ),
  ( '5020a', 'Einrad Vierer Stern', 3.7 ),
  ( '5101a', 'Einrad Vierer Schlussbild', 0.5 ),
  ( '6001a', 'Sechser Reitsitz Reihe', 0.6 ),
  ( '6010a', 'Sechser Mühle', 2.8 ),
  ( '6020a', 'Sechser Steiger Stern', 4.6 ),
  ( '6101a', 'Sechser Schlussbild', 0.5 ),
  ( '7001a', 'Einrad Sechser Reihe', 1.0 ),
  ( '7010a', 'Einrad Sechser Mühle', 3.0 ),
  ( '7020a', 'Einrad Sechser Stern', 4.2 ),
  ( '7101a', 'Einrad Sechser Schlussbild', 0.5 );

-- Required follow-up: an exercise listed here must be followed directly by
-- one of the exercise numbers of its row.
CREATE TABLE Folgeuebungen ( Nr VARCHAR(8), n1 INTEGER, n2 INTEGER, n3 INTEGER, n4 INTEGER,
                             n5 INTEGER, n6 INTEGER );
INSERT INTO Folgeuebungen VALUES
  ( '1210a', 1050, 1051, 1181, NULL, NULL, NULL ),
  ( '1250a', 1301, NULL, NULL, NULL, NULL, NULL ),
  ( '2210a', 2261, 2262, 2270, 2280, NULL, NULL );

-- Age classes: class, lowest and highest age, discipline ('0': every
-- discipline), quota (0: any number of athletes; n: at most n athletes of one
-- team in this row's age range also ride in the class), name for men and
-- mixed teams, name for women.
--
-- The class numbers are those of the one-letter age class of the suite's XML
-- files, which other programs read: 1 "D" (U9), 2 "C" (U11), 3 "B" (U13),
-- 4 "A" (U15), 5 "S" (U17), 6 "J" (U19), 7 "E" (elite). A class keeps its
-- number in every row, the quota rows included. This book has no U9 class
-- (its U11 class takes the youngest riders), so class 1 is not used.
CREATE TABLE Altersklassen ( Ak CHAR(1), vonAlter INTEGER, bisAlter INTEGER, diszi CHAR(1),
                             anzahl INTEGER, nameM VARCHAR(32), nameW VARCHAR(32) );
INSERT INTO Altersklassen VALUES
  ( '2',  3, 10, '0', 0, 'Schüler U11',  'Schülerinnen U11' ),
  ( '3', 11, 12, '0', 0, 'Schüler U13',  'Schülerinnen U13' ),
  ( '4', 13, 14, '0', 0, 'Schüler U15',  'Schülerinnen U15' ),
  ( '5', 15, 16, '0', 0, 'Junioren U17', 'Juniorinnen U17' ),
  ( '6', 17, 18, '0', 0, 'Junioren U19', 'Juniorinnen U19' ),
  ( '7', 19, 70, '0', 0, 'Elite Männer', 'Elite Frauen' ),
  ( '4', 15, 16, '4', 1, 'Schüler U15',  'Schülerinnen U15' ),
  ( '4', 15, 16, '5', 1, 'Schüler U15',  'Schülerinnen U15' ),
  ( '4', 15, 16, '6', 2, 'Schüler U15',  'Schülerinnen U15' ),
  ( '4', 15, 16, '7', 2, 'Schüler U15',  'Schülerinnen U15' ),
  ( '6', 15, 16, '2', 1, 'Junioren U19', 'Juniorinnen U19' ),
  ( '7', 15, 18, '4', 1, 'Elite Männer', 'Elite Frauen' ),
  ( '7', 15, 18, '6', 2, 'Elite Männer', 'Elite Frauen' );

COMMIT;
